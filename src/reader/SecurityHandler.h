#pragma once

// The standard security handler: authenticates a password against a file's encryption
// dictionary, computes the file key and decrypts or encrypts the strings and streams of
// each object. Revisions 2 to 4 (RC4 of 40 to 128 bits, AES-128) and 5 to 6 (AES-256).

#include "platform/Crypto.h"
#include "platform/Errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

// The file is encrypted in a way this program cannot open (or not with what it was given);
// the message says which way. Kept apart from damage so that the user learns the cause.
class EEncryptionError : public EPdfError {
public:
    using EPdfError::EPdfError;
};

// A password was needed and none was given, or the one given is wrong: the window asks again.
class EPasswordError : public EEncryptionError {
public:
    enum class Reason { Needed, Wrong };
    EPasswordError(Reason reason, const std::string& message) : EEncryptionError(message), reason_(reason) {}
    Reason WhatFailed() const { return reason_; }

private:
    Reason reason_;
};

// One entry of the /CF dictionary.
struct CryptFilterValues {
    std::string Name;               // the key in /CF, without the slash
    std::string Method;             // /CFM without the slash; empty when absent
    std::optional<int64_t> Length;  // /Length as written
};

// The values of an /Encrypt dictionary as read from the file. Names are held without their
// slash, strings as their bytes; what the dictionary lacks stays empty.
struct EncryptionValues {
    std::string Filter;
    std::string SubFilter;
    std::optional<int64_t> V;
    std::optional<int64_t> R;
    std::optional<int64_t> Length;
    std::optional<int64_t> P;
    std::optional<std::string> O;
    std::optional<std::string> U;
    std::optional<std::string> OE;
    std::optional<std::string> UE;
    std::optional<std::string> Perms;
    std::optional<bool> EncryptMetadata;
    std::vector<CryptFilterValues> CryptFilters;
    std::string StmF;
    std::string StrF;
};

enum class CryptMethod { Identity, Rc4, AesV2, AesV3 };

// The permissions of the /P flags, each with the word show prints.
enum class Permission { Print, Modify, Copy, Annotate, FillForms, Accessibility, Assemble, PrintHighQuality };
struct PermissionName {
    Permission Value;
    int Bit;  // 1-based bit of /P
    const char* Word;
    const char* Label;  // for people
};
inline constexpr PermissionName kPermissionNames[] = {
    {Permission::Print, 3, "print", "印刷"},
    {Permission::Modify, 4, "modify", "文書の変更"},
    {Permission::Copy, 5, "copy", "内容のコピー"},
    {Permission::Annotate, 6, "annotate", "注釈とフォーム"},
    {Permission::FillForms, 9, "fill-forms", "フォームへの入力"},
    {Permission::Accessibility, 10, "accessibility", "アクセシビリティのための抽出"},
    {Permission::Assemble, 11, "assemble", "ページの組み立て"},
    {Permission::PrintHighQuality, 12, "print-high-quality", "高品質の印刷"},
};
const char* MethodName(CryptMethod method);

class SecurityHandler {
public:
    // Checks the dictionary, then authenticates: without a password the empty user password;
    // with one, that password as owner and as user password. Raises EPdfError naming what is
    // wrong with the dictionary, EPasswordError when no password opens the file.
    // firstId is the first string of the trailer's /ID.
    SecurityHandler(const EncryptionValues& values, std::string_view firstId,
                    const std::optional<std::string>& password = std::nullopt);
    ~SecurityHandler();
    SecurityHandler(const SecurityHandler&) = delete;
    SecurityHandler& operator=(const SecurityHandler&) = delete;

    int Revision() const { return revision_; }
    int Version() const { return version_; }
    int KeyBits() const { return static_cast<int>(fileKey_.size()) * 8; }
    const std::string& FileKey() const { return fileKey_; }
    CryptMethod StringMethod() const { return stringMethod_; }
    CryptMethod StreamMethod() const { return streamMethod_; }
    // The method that matters most to a reader: streams', or strings' when streams are left plain.
    CryptMethod Method() const { return streamMethod_ != CryptMethod::Identity ? streamMethod_ : stringMethod_; }
    bool UserPasswordEmpty() const { return userPasswordEmpty_; }
    bool OwnerAuthenticated() const { return ownerAuthenticated_; }
    // False when /EncryptMetadata false leaves the metadata stream plain.
    bool EncryptsMetadata() const { return encryptMetadata_; }
    int32_t PermissionFlags() const { return permissions_; }
    // The owner may do everything, whatever /P says.
    bool Allows(Permission permission) const;
    std::vector<std::string> AllowedWords() const;
    std::vector<std::string> DeniedWords() const;

    std::string DecryptString(int32_t number, int32_t generation, std::string_view data) const;
    std::string EncryptString(int32_t number, int32_t generation, std::string_view data) const;
    // isMetadata: the stream is the document's metadata stream (plain when EncryptsMetadata is false).
    std::string DecryptStream(int32_t number, int32_t generation, std::string_view data, bool isMetadata) const;
    std::string EncryptStream(int32_t number, int32_t generation, std::string_view data, bool isMetadata) const;
    // DecryptStream on raw stream bytes in place, as they are read before they are decoded.
    void DecryptStreamBytes(int32_t number, int32_t generation, std::vector<uint8_t>& data, bool isMetadata) const;
    // A crypt filter named in a stream's own /DecodeParms: its method, raising when /CF lacks it.
    CryptMethod NamedFilterMethod(std::string_view name) const;
    std::string DecryptWith(CryptMethod method, int32_t number, int32_t generation, std::string_view data) const;
    std::string EncryptWith(CryptMethod method, int32_t number, int32_t generation, std::string_view data) const;

private:
    struct Dictionary;
    void ReadMethods(const EncryptionValues& values);
    void Authenticate(const EncryptionValues& values, std::string_view firstId,
                      const std::optional<std::string>& password);
    std::string ObjectKey(CryptMethod method, int32_t number, int32_t generation) const;
    std::optional<std::string> SymmetricWith(CryptMethod method, int32_t number, int32_t generation,
                                             std::string_view data) const;

    CipherSuite ciphers_;
    int version_ = 0;
    int revision_ = 0;
    size_t keyBytes_ = 0;
    std::string fileKey_;
    CryptMethod stringMethod_ = CryptMethod::Identity;
    CryptMethod streamMethod_ = CryptMethod::Identity;
    std::vector<std::pair<std::string, CryptMethod>> namedFilters_;
    bool encryptMetadata_ = true;
    bool userPasswordEmpty_ = false;
    bool ownerAuthenticated_ = false;
    int32_t permissions_ = 0;
};

}  // namespace pdfparavel
