/*
 * Implements the standard password security handler. The constructor checks the encryption
 * dictionary's filter, /V and /R, then ReadMethods picks the string and stream methods and the key
 * length. Authenticate then derives the file key from the given or empty password, trying the
 * owner path before the user path. The nested Dictionary holds /O, /U, /OE, /UE, /P and the first
 * ID only while authenticating. Afterwards the file key, methods and flags stay fixed: per-object
 * keys come from the file key, number and generation, and Allows reads the flags, granting
 * everything to an authenticated owner.
 */
#include "reader/SecurityHandler.h"
#include "reader/Limits.h"

#include "platform/Cp932.h"

#include <algorithm>
#include <array>

namespace pdfparavel {

namespace {

namespace message {
inline constexpr char kPasswordNeeded[] = "パスワードで保護されたファイルです。開くにはパスワードが必要です。";
inline constexpr char kWrongPassword[] = "パスワードが正しくありません。";

std::string PublicKeyHandler(std::string_view name)
{
    return "公開鍵（証明書）で暗号化されたファイル（/" + std::string(name) + "）には対応していません。";
}
std::string UnknownHandler(std::string_view name)
{
    return "未対応のセキュリティハンドラ（/" + std::string(name) + "）で暗号化されたファイルです。";
}
std::string MissingEntry(std::string_view key)
{
    return "暗号化辞書に /" + std::string(key) + " がありません。";
}
std::string ShortEntry(std::string_view key, size_t needed, size_t got)
{
    return "暗号化辞書の /" + std::string(key) + " が短すぎます（" + std::to_string(needed) + " バイト必要ですが " +
           std::to_string(got) + " バイトです）。";
}
std::string UnknownVersion(int64_t v)
{
    return "未対応の暗号化方式です（/V " + std::to_string(v) + "）。";
}
std::string UnknownRevision(int64_t r)
{
    return "未対応の暗号化リビジョンです（/R " + std::to_string(r) + "）。";
}
std::string VersionAndRevisionDisagree(int64_t v, int64_t r)
{
    return "暗号化辞書の /V " + std::to_string(v) + " と /R " + std::to_string(r) + " は組み合わせられません。";
}
std::string BadKeyLength(int64_t length)
{
    return "暗号化辞書の鍵の長さ（/Length " + std::to_string(length) + "）が不正です。";
}
std::string UndefinedCryptFilter(std::string_view name)
{
    return "暗号フィルタ /" + std::string(name) + " が暗号化辞書の /CF に定義されていません。";
}
std::string UnknownCryptMethod(std::string_view filter, std::string_view method)
{
    return "暗号フィルタ /" + std::string(filter) + " の方式 /" + std::string(method) + " には対応していません。";
}
}  // namespace message

// The padding string that fills a password to 32 bytes (revisions 2 to 4).
constexpr std::array<uint8_t, 32> kPadding = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// The AES block size in bytes, which is also the IV length and the length of /Perms that is used.
constexpr size_t kAesBlock = 16;

// Callers keep `count` at most 32, the length of the padding string.
std::string_view PaddingBytes(size_t count)
{
    return {reinterpret_cast<const char*>(kPadding.data()), count};
}

// Cuts the password to 32 bytes and fills the rest from the start of the padding string. An empty
// password gives the whole padding string, and a 40-byte one gives its own first 32 bytes.
std::string PadPassword(std::string_view password)
{
    std::string padded(password.substr(0, 32));
    padded += PaddingBytes(32 - padded.size());
    return padded;
}

// Low byte first: LittleEndian(0x01020304, 3) gives the bytes 04 03 02, and the top byte is
// dropped.
std::string LittleEndian(uint32_t value, size_t bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes; ++i)
        text += static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

// Each byte of the key is XORed with one value; the revision 3 and 4 steps re-key RC4 this way
// with the values 1 to 19, or 19 down to 0.
std::string XorEach(std::string_view key, uint8_t with)
{
    std::string result(key);
    for (char& byte : result)
        byte = static_cast<char>(static_cast<uint8_t>(byte) ^ with);
    return result;
}

std::string Md5(std::initializer_list<std::string_view> pieces)
{
    return Digest(DigestKind::Md5, pieces);
}

// The forms a typed password may have had when the file was encrypted: revisions 2 to 4 take
// bytes, and the program that encrypted may have used Latin-1 (PDFDocEncoding's upper half)
// or the Japanese code page.
std::vector<std::string> ByteFormsOf(const std::string& utf8)
{
    // The UTF-8 bytes are always tried first, and an all-ASCII password has no other form.
    std::vector<std::string> forms{utf8};
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
        return forms;
    const std::u16string units = Utf8ToUtf16(utf8);
    // A Latin-1 form is added only when every UTF-16 unit fits in one byte; for example, "café"
    // gives é as the single byte 0xE9.
    if (std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit < 0x100; })) {
        std::string latin;
        for (const char16_t unit : units)
            latin += static_cast<char>(unit);
        forms.push_back(latin);
    }
    bool lossless = true;
    // The code page form is kept only when the conversion reports that no character was lost.
    std::string cp932 = Utf8ToCp932(utf8, &lossless);
    if (lossless)
        forms.push_back(std::move(cp932));
    return forms;
}

// Takes the first `size` bytes of a string entry, raising when it is absent or shorter.
std::string Entry(const std::optional<std::string>& value, std::string_view key, size_t size)
{
    if (!value)
        throw EEncryptionError(message::MissingEntry(key));
    if (value->size() < size)
        throw EEncryptionError(message::ShortEntry(key, size, value->size()));
    // Longer entries are cut, so a 127-byte /O read with size 48 keeps its first 48 bytes.
    return value->substr(0, size);
}

int64_t Number(const std::optional<int64_t>& value, std::string_view key)
{
    if (!value)
        throw EEncryptionError(message::MissingEntry(key));
    return *value;
}

std::optional<CryptMethod> MethodOfName(std::string_view name)
{
    // An absent method name counts as no encryption, as /None does.
    if (name.empty() || name == "None")
        return CryptMethod::Identity;
    if (name == "V2")
        return CryptMethod::Rc4;
    if (name == "AESV2")
        return CryptMethod::AesV2;
    if (name == "AESV3")
        return CryptMethod::AesV3;
    return std::nullopt;
}

}  // namespace

const char* MethodName(CryptMethod method)
{
    switch (method) {
    case CryptMethod::Identity: return "none";
    case CryptMethod::Rc4: return "RC4";
    case CryptMethod::AesV2: return "AES-128";
    case CryptMethod::AesV3: return "AES-256";
    }
    // Reached only for a value outside the enum's cases.
    return "none";
}

// The password steps of one dictionary, kept together while authenticating.
struct SecurityHandler::Dictionary {
    // Borrowed from the handler, so the Dictionary must not outlive it.
    const CipherSuite& Ciphers;
    int Revision;
    // The file key length: 5 to 16 bytes for revisions 2 to 4, and 32 from revision 5.
    size_t KeyBytes;
    // Cut to 32 bytes for revisions 2 to 4. For 5 and 6 it is 48 bytes: a 32-byte hash, an 8-byte
    // validation salt and an 8-byte key salt.
    std::string O;
    std::string U;
    std::string OE;
    std::string UE;
    // The permission flags as unsigned, hashed as four bytes with the low byte first.
    uint32_t P;
    std::string FirstId;
    bool EncryptMetadata;

    // Revisions 2 to 4: the file key a padded password gives.
    std::string KeyOfPadded(std::string_view padded) const
    {
        std::string metadataMark;
        // From revision 4, metadata left unencrypted changes the key, because four 0xFF bytes are
        // added to the hash input.
        if (Revision >= 4 && !EncryptMetadata)
            metadataMark = "\xFF\xFF\xFF\xFF";
        std::string digest = Md5({padded, O, LittleEndian(P, 4), FirstId, metadataMark});
        // Fifty more rounds follow, each hashing only the first KeyBytes of the last digest; with
        // KeyBytes 5, each round hashes 5 bytes.
        if (Revision >= 3) {
            for (int i = 0; i < 50; ++i)
                digest = Md5({std::string_view(digest).substr(0, KeyBytes)});
        }
        return digest.substr(0, KeyBytes);
    }

    // Revisions 2 to 4: the key when the padded password is the user password.
    std::optional<std::string> UserKeyOfPadded(std::string_view padded) const
    {
        std::string key = KeyOfPadded(padded);
        // Revision 2: the key must turn the padding string into /U under RC4.
        if (Revision == 2) {
            if (Ciphers.Rc4(key, PaddingBytes(32)) == U)
                return key;
            return std::nullopt;
        }
        // Revisions 3 and 4 compare only the first 16 bytes of /U. The check RC4-encrypts MD5 of
        // the padding and first ID with the key, then with the key XORed by 1 through 19.
        std::string check = Ciphers.Rc4(key, Md5({PaddingBytes(32), FirstId}));
        for (uint8_t i = 1; i <= 19; ++i)
            check = Ciphers.Rc4(XorEach(key, i), check);
        if (check == std::string_view(U).substr(0, 16))
            return key;
        return std::nullopt;
    }

    // Revisions 2 to 4: the owner password unlocks /O, which holds the padded user password.
    std::optional<std::string> OwnerKeyOfPassword(std::string_view password) const
    {
        // The owner key comes from the padded owner password alone. From revision 3 it is rehashed
        // 50 times over the full digest, unlike KeyOfPadded, which rehashes only KeyBytes.
        std::string digest = Md5({PadPassword(password)});
        if (Revision >= 3) {
            for (int i = 0; i < 50; ++i)
                digest = Md5({digest});
        }
        const std::string key = digest.substr(0, KeyBytes);
        std::string user = O;
        if (Revision == 2) {
            user = Ciphers.Rc4(key, user);
        } else {
            // Undoes the 20 encryptions in reverse order: key XOR 19 first, and key XOR 0 (the key
            // itself) last.
            for (int i = 19; i >= 0; --i)
                user = Ciphers.Rc4(XorEach(key, static_cast<uint8_t>(i)), user);
        }
        // The result is taken as the padded user password and checked like one, so a wrong owner
        // password fails there.
        return UserKeyOfPadded(user);
    }

    // Revisions 5 and 6: the hash of a password with a salt (and for the owner, /U).
    std::string Hash(std::string_view password, std::string_view salt, std::string_view userData) const
    {
        // Revision 5 stops at one SHA-256 of the password, salt and user data.
        std::string hash = Digest(DigestKind::Sha256, {password, salt, userData});
        if (Revision == 5)
            return hash;
        std::string block;
        // Revision 6 loop. Each round AES-CBC-encrypts 64 copies of password, hash and user data,
        // with the hash's first 16 bytes as key and the next 16 as IV. The sum of the output's
        // first 16 bytes, modulo 3, then picks SHA-256, -384 or -512 for the next hash.
        for (size_t rounds = 1;; ++rounds) {
            std::string once(password);
            once += hash;
            once += userData;
            std::string repeated;
            repeated.reserve(once.size() * 64);
            for (int i = 0; i < 64; ++i)
                repeated += once;
            block = Ciphers.AesCbcEncrypt(std::string_view(hash).substr(0, 16), std::string_view(hash).substr(16, 16),
                                          repeated, false);
            unsigned sum = 0;
            for (size_t i = 0; i < 16; ++i)
                sum += static_cast<uint8_t>(block[i]);
            static constexpr DigestKind kNext[] = {DigestKind::Sha256, DigestKind::Sha384, DigestKind::Sha512};
            // At round 64, a last byte of 32 or less ends the loop; a last byte of 40 would need
            // round 72 or later.
            hash = Digest(kNext[sum % 3], {block});
            // At least 64 rounds, then on until E's last byte is at most the rounds done less 32.
            if (rounds >= 64 && size_t{static_cast<uint8_t>(block.back())} + 32 <= rounds)
                break;
        }
        // SHA-384 and SHA-512 give longer hashes; only the first 32 bytes are kept.
        return hash.substr(0, 32);
    }

    std::optional<std::string> UnicodeUserKey(std::string_view password) const
    {
        // The hash at the start of /U is checked against the validation salt at offset 32. Only on
        // a match does the hash with the key salt at 40 unwrap /UE, using a zero IV.
        if (Hash(password, std::string_view(U).substr(32, 8), {}) != std::string_view(U).substr(0, 32))
            return std::nullopt;
        const std::string key = Hash(password, std::string_view(U).substr(40, 8), {});
        return Ciphers.AesCbcDecrypt(key, std::string(kAesBlock, '\0'), UE, false);
    }

    std::optional<std::string> UnicodeOwnerKey(std::string_view password) const
    {
        // The owner hashes also take the full 48-byte /U as user data.
        if (Hash(password, std::string_view(O).substr(32, 8), U) != std::string_view(O).substr(0, 32))
            return std::nullopt;
        const std::string key = Hash(password, std::string_view(O).substr(40, 8), U);
        return Ciphers.AesCbcDecrypt(key, std::string(kAesBlock, '\0'), OE, false);
    }

    std::optional<std::string> UserKey(const std::string& password) const
    {
        // From revision 5, the UTF-8 password is used as given, cut to kMaxUnicodePassword bytes.
        // Earlier revisions try each byte form in turn, and the first match wins.
        if (Revision >= 5)
            return UnicodeUserKey(std::string_view(password).substr(0, kMaxUnicodePassword));
        for (const std::string& form : ByteFormsOf(password)) {
            if (auto key = UserKeyOfPadded(PadPassword(form)))
                return key;
        }
        return std::nullopt;
    }

    std::optional<std::string> OwnerKey(const std::string& password) const
    {
        if (Revision >= 5)
            return UnicodeOwnerKey(std::string_view(password).substr(0, kMaxUnicodePassword));
        for (const std::string& form : ByteFormsOf(password)) {
            if (auto key = OwnerKeyOfPassword(form))
                return key;
        }
        return std::nullopt;
    }
};

SecurityHandler::SecurityHandler(const EncryptionValues& values, std::string_view firstId,
                                 const std::optional<std::string>& password)
{
    // Only the standard handler is accepted; any other filter, or none, raises a message naming
    // it.
    if (values.Filter != "Standard") {
        if (values.Filter.empty())
            throw EEncryptionError(message::MissingEntry("Filter"));
        if (values.Filter == "Adobe.PubSec" || values.SubFilter.starts_with("adbe.pkcs7"))
            throw EEncryptionError(message::PublicKeyHandler(values.Filter));
        throw EEncryptionError(message::UnknownHandler(values.Filter));
    }
    // A missing /V counts as 0 and is rejected, as is /V 3.
    const int64_t v = values.V.value_or(0);
    if (v != 1 && v != 2 && v != 4 && v != 5)
        throw EEncryptionError(message::UnknownVersion(v));
    const int64_t r = Number(values.R, "R");
    if (r < 2 || r > 6)
        throw EEncryptionError(message::UnknownRevision(r));
    // /V 5 goes with /R 5 or 6 and only with them; for example, /V 4 with /R 6 is rejected.
    if ((v == 5) != (r >= 5))
        throw EEncryptionError(message::VersionAndRevisionDisagree(v, r));
    version_ = static_cast<int>(v);
    revision_ = static_cast<int>(r);
    // Written as a signed or as an unsigned 32-bit number; either way the low 32 bits count.
    permissions_ = static_cast<int32_t>(static_cast<uint32_t>(Number(values.P, "P") & 0xFFFFFFFF));
    // Below /V 4 the /EncryptMetadata entry is ignored, so metadata is always encrypted.
    encryptMetadata_ = version_ < 4 || values.EncryptMetadata.value_or(true);
    // ReadMethods must run first, because Authenticate needs keyBytes_.
    ReadMethods(values);
    Authenticate(values, firstId, password);
}

SecurityHandler::~SecurityHandler() = default;

void SecurityHandler::ReadMethods(const EncryptionValues& values)
{
    if (version_ < 4) {
        stringMethod_ = streamMethod_ = CryptMethod::Rc4;
        // /V 1 is fixed at 40 bits; /V 2 takes /Length, with a default of 40.
        const int64_t bits = version_ == 1 ? 40 : values.Length.value_or(40);
        if (bits < 40 || bits > 128 || bits % 8 != 0)
            throw EEncryptionError(message::BadKeyLength(bits));
        // Revision 2 always uses a 5-byte key whatever /Length says, while /V 2 /R 3 /Length 128
        // gives 16 bytes.
        keyBytes_ = revision_ == 2 ? 5 : static_cast<size_t>(bits / 8);
        return;
    }
    std::optional<int64_t> rc4Length;
    for (const CryptFilterValues& filter : values.CryptFilters) {
        const std::optional<CryptMethod> method = MethodOfName(filter.Method);
        // A filter's method must be none, or else AESV3 exactly when /V is 5. So RC4 or AESV2
        // under /V 5, and AESV3 under /V 4, are rejected.
        const bool fits =
            method && (*method == CryptMethod::Identity || (*method == CryptMethod::AesV3) == (version_ == 5));
        if (!fits)
            throw EEncryptionError(message::UnknownCryptMethod(filter.Name, filter.Method));
        namedFilters_.emplace_back(filter.Name, *method);
        // When several RC4 filters give /Length, the last one wins.
        if (*method == CryptMethod::Rc4 && filter.Length)
            rc4Length = filter.Length;
    }
    // A missing /StrF or /StmF means Identity; any other name must be one of the /CF filters.
    stringMethod_ = NamedFilterMethod(values.StrF.empty() ? "Identity" : values.StrF);
    streamMethod_ = NamedFilterMethod(values.StmF.empty() ? "Identity" : values.StmF);
    if (version_ == 5) {
        keyBytes_ = 32;
        return;
    }
    // AES-128 under /V 4 fixes the key at 16 bytes, whatever /Length says.
    if (stringMethod_ == CryptMethod::AesV2 || streamMethod_ == CryptMethod::AesV2) {
        keyBytes_ = 16;
        return;
    }
    // A crypt filter's /Length is in bytes by the standard, in bits in some producers' files.
    int64_t bits = values.Length.value_or(128);
    if (rc4Length)
        bits = *rc4Length <= 16 ? *rc4Length * 8 : *rc4Length;
    if (bits < 40 || bits > 128 || bits % 8 != 0)
        throw EEncryptionError(message::BadKeyLength(bits));
    keyBytes_ = static_cast<size_t>(bits / 8);
}

CryptMethod SecurityHandler::NamedFilterMethod(std::string_view name) const
{
    // Identity is built in and needs no /CF entry; an unknown name raises.
    if (name == "Identity")
        return CryptMethod::Identity;
    for (const auto& [filterName, method] : namedFilters_) {
        if (filterName == name)
            return method;
    }
    throw EEncryptionError(message::UndefinedCryptFilter(name));
}

void SecurityHandler::Authenticate(const EncryptionValues& values, std::string_view firstId,
                                   const std::optional<std::string>& password)
{
    const bool unicode = revision_ >= 5;
    // /O and /U are 32 bytes before revision 5 and 48 from it; /OE and /UE are read only for
    // revisions 5 and 6.
    const size_t passwordEntry = unicode ? 48 : 32;
    Dictionary dictionary{ciphers_,
                          revision_,
                          keyBytes_,
                          Entry(values.O, "O", passwordEntry),
                          Entry(values.U, "U", passwordEntry),
                          unicode ? Entry(values.OE, "OE", 32) : std::string(),
                          unicode ? Entry(values.UE, "UE", 32) : std::string(),
                          static_cast<uint32_t>(permissions_),
                          std::string(firstId),
                          values.EncryptMetadata.value_or(true)};
    std::string perms;
    // /Perms is required for revision 6, and for revision 5 it is read only when present.
    if (revision_ == 6 || (revision_ == 5 && values.Perms))
        perms = Entry(values.Perms, "Perms", kAesBlock);

    // The empty user password is always tried, so userPasswordEmpty_ is known even when a password
    // is given.
    const std::optional<std::string> emptyUserKey = dictionary.UserKey({});
    userPasswordEmpty_ = emptyUserKey.has_value();
    const std::string given = password.value_or(std::string());
    // With no password given, the empty string is still tried as the owner password first.
    std::optional<std::string> key = dictionary.OwnerKey(given);
    ownerAuthenticated_ = key.has_value();
    // The given password counts as a user password only after the owner check fails; with none
    // given, the empty user key is reused.
    if (!key)
        key = password ? dictionary.UserKey(given) : emptyUserKey;
    if (!key) {
        // A wrong password and a missing one raise different reasons, so the caller can tell
        // whether to ask again.
        if (password)
            throw EPasswordError(EPasswordError::Reason::Wrong, message::kWrongPassword);
        throw EPasswordError(EPasswordError::Reason::Needed, message::kPasswordNeeded);
    }
    fileKey_ = std::move(*key);

    // /Perms repeats the flags under the file key; where it is intact it cannot be edited
    // without the key, so a /P opened wider than it is not believed.
    if (!perms.empty()) {
        const std::string plain = ciphers_.AesCbcDecrypt(fileKey_, std::string(kAesBlock, '\0'), perms, false);
        // Bytes 9 to 11 of the decrypted block must read "adb". The first four bytes, low byte
        // first, are then the sealed flags, and the AND can only clear bits of /P, never set them.
        if (plain.substr(9, 3) == "adb") {
            uint32_t sealed = 0;
            for (size_t i = 0; i < 4; ++i)
                sealed |= uint32_t{static_cast<uint8_t>(plain[i])} << (8 * i);
            permissions_ &= static_cast<int32_t>(sealed);
        }
    }
}

bool SecurityHandler::Allows(Permission permission) const
{
    // An authenticated owner may do everything, whatever /P says.
    if (ownerAuthenticated_)
        return true;
    // Revision 2 knows only bits 3 to 6; the later bits follow the one each refines.
    static constexpr std::pair<Permission, Permission> kRevision2[] = {
        {Permission::FillForms, Permission::Annotate},
        {Permission::Accessibility, Permission::Copy},
        {Permission::Assemble, Permission::Modify},
        {Permission::PrintHighQuality, Permission::Print},
    };
    if (revision_ == 2) {
        // For example, under revision 2 FillForms is answered by the Annotate bit.
        for (const auto& [later, base] : kRevision2) {
            if (later == permission)
                permission = base;
        }
    }
    for (const PermissionName& name : kPermissionNames) {
        if (name.Value == permission)
            return (static_cast<uint32_t>(permissions_) >> (name.Bit - 1) & 1) != 0;
    }
    // A permission that kPermissionNames does not list is denied.
    return false;
}

// Both word lists walk kPermissionNames in the same order, and each entry lands in exactly one of
// them.
std::vector<std::string> SecurityHandler::AllowedWords() const
{
    std::vector<std::string> words;
    for (const PermissionName& name : kPermissionNames) {
        if (Allows(name.Value))
            words.emplace_back(name.Word);
    }
    return words;
}

std::vector<std::string> SecurityHandler::DeniedWords() const
{
    std::vector<std::string> words;
    for (const PermissionName& name : kPermissionNames) {
        if (!Allows(name.Value))
            words.emplace_back(name.Word);
    }
    return words;
}

std::string SecurityHandler::ObjectKey(CryptMethod method, int32_t number, int32_t generation) const
{
    // AES-256 uses the file key itself for every object.
    if (method == CryptMethod::AesV3)
        return fileKey_;
    // Any other method hashes the file key, the low three bytes of the object number and the low
    // two of the generation. AES-128 also adds "sAlT".
    std::string key = Md5({fileKey_, LittleEndian(static_cast<uint32_t>(number), 3),
                           LittleEndian(static_cast<uint32_t>(generation), 2),
                           method == CryptMethod::AesV2 ? std::string_view("sAlT") : std::string_view()});
    // The object key is five bytes longer than the file key, capped at 16: a 5-byte file key gives
    // 10 bytes, and a 16-byte key gives 16.
    key.resize(std::min<size_t>(fileKey_.size() + 5, 16));
    return key;
}

// The methods that work the same both ways: none, and RC4, its own inverse. None for AES.
std::optional<std::string> SecurityHandler::SymmetricWith(CryptMethod method, int32_t number, int32_t generation,
                                                          std::string_view data) const
{
    switch (method) {
    case CryptMethod::Identity: return std::string(data);
    case CryptMethod::Rc4: return ciphers_.Rc4(ObjectKey(method, number, generation), data);
    case CryptMethod::AesV2:
    case CryptMethod::AesV3: break;
    }
    return std::nullopt;
}

std::string SecurityHandler::DecryptWith(CryptMethod method, int32_t number, int32_t generation,
                                         std::string_view data) const
{
    if (std::optional<std::string> done = SymmetricWith(method, number, generation, data))
        return std::move(*done);
    // Like other readers, a damaged tail is forgiven: a partial last block is dropped and
    // padding that does not look like padding is kept.
    if (data.size() < 2 * kAesBlock)
        return {};
    // The first 16 bytes are the IV, and the body is cut to whole blocks. So 50 bytes give a
    // 32-byte body with 2 bytes dropped, and fewer than 32 bytes give an empty result.
    const std::string_view iv = data.substr(0, kAesBlock);
    const std::string_view body = data.substr(kAesBlock, (data.size() - kAesBlock) / kAesBlock * kAesBlock);
    std::string plain = ciphers_.AesCbcDecrypt(ObjectKey(method, number, generation), iv, body, false);
    // The last byte counts as a padding length only if it is 1 to 16 and that many trailing bytes
    // all equal it; otherwise the plaintext is kept whole.
    const uint8_t pad = static_cast<uint8_t>(plain.back());
    if (pad >= 1 && pad <= kAesBlock &&
        std::all_of(plain.end() - pad, plain.end(), [pad](char byte) { return static_cast<uint8_t>(byte) == pad; }))
        plain.resize(plain.size() - pad);
    return plain;
}

std::string SecurityHandler::EncryptWith(CryptMethod method, int32_t number, int32_t generation,
                                         std::string_view data) const
{
    if (std::optional<std::string> done = SymmetricWith(method, number, generation, data))
        return std::move(*done);
    // Each encryption takes a fresh random IV written in front of the ciphertext, the layout
    // DecryptWith reads.
    std::string iv = ciphers_.RandomBytes(kAesBlock);
    return iv + ciphers_.AesCbcEncrypt(ObjectKey(method, number, generation), iv, data, true);
}

std::string SecurityHandler::DecryptString(int32_t number, int32_t generation, std::string_view data) const
{
    return DecryptWith(stringMethod_, number, generation, data);
}

std::string SecurityHandler::EncryptString(int32_t number, int32_t generation, std::string_view data) const
{
    return EncryptWith(stringMethod_, number, generation, data);
}

std::string SecurityHandler::DecryptStream(int32_t number, int32_t generation, std::string_view data,
                                           bool isMetadata) const
{
    // Metadata streams pass through unchanged when encryptMetadata_ is false, which can happen
    // only from /V 4.
    if (isMetadata && !encryptMetadata_)
        return std::string(data);
    return DecryptWith(streamMethod_, number, generation, data);
}

std::string SecurityHandler::EncryptStream(int32_t number, int32_t generation, std::string_view data,
                                           bool isMetadata) const
{
    if (isMetadata && !encryptMetadata_)
        return std::string(data);
    return EncryptWith(streamMethod_, number, generation, data);
}

void SecurityHandler::DecryptStreamBytes(int32_t number, int32_t generation, std::vector<uint8_t>& data,
                                         bool isMetadata) const
{
    // Works through the string form, then replaces the vector's contents with the result.
    const std::string plain = DecryptStream(
        number, generation, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), isMetadata);
    data.assign(plain.begin(), plain.end());
}

}  // namespace pdfparavel
