/*
 * Wraps OpenSSL's EVP interface for the digests and ciphers the program needs, and turns every
 * failed call into an EPdfError. Digester fetches a digest method by name and feeds each piece
 * into one context until Finish. CipherSuite loads the default and legacy providers into its own
 * library context once, then fetches RC4 and the three AES-CBC ciphers from that context. Each
 * cipher call then goes through RunCipher, which builds a fresh cipher context for that call
 * alone. Random bytes are drawn from the same library context.
 */
#include "platform/Crypto.h"

#include "platform/Errors.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <algorithm>

namespace pdfparavel {

namespace {

constexpr char kCryptoFailed[] = "暗号処理に失敗しました（OpenSSL）。";
constexpr char kNoRc4[] = "この環境の OpenSSL では RC4 を使えません（legacy プロバイダを読み込めません）。";
// OpenSSL counts lengths in int; larger data goes through in pieces of this size.
constexpr size_t kCipherChunk = size_t{1} << 24;

// Every OpenSSL failure ends here, so callers always get the same message and no OpenSSL detail.
[[noreturn]] void RaiseCryptoFailed()
{
    throw EPdfError(kCryptoFailed);
}

// The EVP calls used here report success as 1; a 0 or a negative result raises.
void Check(int result)
{
    if (result != 1)
        RaiseCryptoFailed();
}

// These are OpenSSL 3 fetch names; a value outside the enum falls through the switch and gets MD5.
const char* DigestName(DigestKind kind)
{
    switch (kind) {
    case DigestKind::Md5: return "MD5";
    case DigestKind::Sha256: return "SHA2-256";
    case DigestKind::Sha384: return "SHA2-384";
    case DigestKind::Sha512: return "SHA2-512";
    }
    return "MD5";
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Runs one whole cipher operation; the key length is set before the key for ciphers
// such as RC4 whose keys vary in length.
std::string RunCipher(const EVP_CIPHER* cipher, std::string_view key, std::string_view iv, std::string_view data,
                      bool encrypt, bool padding)
{
    // A null cipher arrives from Impl::Aes when the key is not 16, 24 or 32 bytes, so a wrong AES
    // key length raises here.
    if (!cipher)
        RaiseCryptoFailed();
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        RaiseCryptoFailed();
    const int direction = encrypt ? 1 : 0;
    // This first init gives only the cipher, so the key length can still be set before the key
    // arrives; a 5-byte RC4 key works only because of this order.
    Check(EVP_CipherInit_ex2(context.get(), cipher, nullptr, nullptr, direction, nullptr));
    Check(EVP_CIPHER_CTX_set_key_length(context.get(), static_cast<int>(key.size())));
    // The IV must match the cipher's own length, which is 16 bytes for AES-CBC. An empty IV is
    // passed as null, as RC4 takes none.
    if (!iv.empty() && iv.size() != static_cast<size_t>(EVP_CIPHER_CTX_get_iv_length(context.get())))
        RaiseCryptoFailed();
    Check(EVP_CipherInit_ex2(context.get(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                             iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data()), direction,
                             nullptr));
    Check(EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0));
    // Update can write up to one block more than its input, and Final can write one more block, so
    // 32 spare bytes cover AES's 16-byte blocks. For example, 100 bytes encrypted with padding
    // give 112, within the 132 reserved.
    std::string output(data.size() + 32, '\0');
    size_t written = 0;
    // Each call stays within int: 40 MiB goes as 16, 16 and 8 MiB. Empty data skips the loop, and
    // with padding on, encryption still yields one whole block from Final.
    for (size_t at = 0; at < data.size(); at += kCipherChunk) {
        const size_t take = std::min(kCipherChunk, data.size() - at);
        int got = 0;
        Check(EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data() + written), &got,
                               reinterpret_cast<const unsigned char*>(data.data() + at), static_cast<int>(take)));
        written += static_cast<size_t>(got);
    }
    int got = 0;
    // When encrypting, Final pads the last block. When decrypting, it checks and strips the
    // padding and fails on bad padding, or on a partial block with padding off; Check then raises.
    Check(EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(output.data() + written), &got));
    written += static_cast<size_t>(got);
    output.resize(written);
    return output;
}

}  // namespace

// ---- Digester ---------------------------------------------------------------

struct Digester::Impl {
    EVP_MD* Method = nullptr;
    EVP_MD_CTX* Context = nullptr;
    // This also runs when a constructor throws after impl_ exists; the free calls accept null for
    // what was never made.
    ~Impl()
    {
        EVP_MD_CTX_free(Context);
        EVP_MD_free(Method);
    }
};

Digester::Digester(DigestKind kind) : impl_(std::make_unique<Impl>())
{
    impl_->Method = EVP_MD_fetch(nullptr, DigestName(kind), nullptr);
    impl_->Context = EVP_MD_CTX_new();
    if (!impl_->Method || !impl_->Context)
        RaiseCryptoFailed();
    Check(EVP_DigestInit_ex2(impl_->Context, impl_->Method, nullptr));
}

Digester::~Digester() = default;

void Digester::Update(const void* data, size_t size)
{
    Check(EVP_DigestUpdate(impl_->Context, data, size));
}

std::string Digester::Finish()
{
    // The buffer is sized for the largest digest, then trimmed to what was written: 16 bytes for
    // MD5, 64 for SHA-512.
    std::string digest(static_cast<size_t>(EVP_MAX_MD_SIZE), '\0');
    unsigned int size = 0;
    Check(EVP_DigestFinal_ex(impl_->Context, reinterpret_cast<unsigned char*>(digest.data()), &size));
    digest.resize(size);
    return digest;
}

std::string Digest(DigestKind kind, std::initializer_list<std::string_view> pieces)
{
    Digester digester(kind);
    for (const std::string_view piece : pieces)
        digester.Update(piece);
    return digester.Finish();
}

// ---- CipherSuite --------------------------------------------------------------

struct CipherSuite::Impl {
    // All fetches and random bytes use this context, not the process's default one.
    OSSL_LIB_CTX* Library = nullptr;
    OSSL_PROVIDER* DefaultProvider = nullptr;
    OSSL_PROVIDER* LegacyProvider = nullptr;
    EVP_CIPHER* Rc4 = nullptr;
    EVP_CIPHER* Aes128 = nullptr;
    EVP_CIPHER* Aes192 = nullptr;
    EVP_CIPHER* Aes256 = nullptr;

    // Ciphers are freed before the providers that supplied them, and providers are unloaded before
    // their context is freed.
    ~Impl()
    {
        EVP_CIPHER_free(Aes256);
        EVP_CIPHER_free(Aes192);
        EVP_CIPHER_free(Aes128);
        EVP_CIPHER_free(Rc4);
        if (LegacyProvider)
            OSSL_PROVIDER_unload(LegacyProvider);
        if (DefaultProvider)
            OSSL_PROVIDER_unload(DefaultProvider);
        OSSL_LIB_CTX_free(Library);
    }

    const EVP_CIPHER* Aes(size_t keySize) const
    {
        switch (keySize) {
        case 16: return Aes128;
        case 24: return Aes192;
        case 32: return Aes256;
        default: return nullptr;
        }
    }
};

CipherSuite::CipherSuite() : impl_(std::make_unique<Impl>())
{
    impl_->Library = OSSL_LIB_CTX_new();
    if (!impl_->Library)
        RaiseCryptoFailed();
    impl_->DefaultProvider = OSSL_PROVIDER_load(impl_->Library, "default");
    if (!impl_->DefaultProvider)
        RaiseCryptoFailed();
    // Without the legacy provider only RC4 is lost; AES files still open.
    impl_->LegacyProvider = OSSL_PROVIDER_load(impl_->Library, "legacy");
    // RC4 is fetched only with the legacy provider; a null Rc4 makes Rc4() raise kNoRc4 instead of
    // the general failure.
    if (impl_->LegacyProvider)
        impl_->Rc4 = EVP_CIPHER_fetch(impl_->Library, "RC4", nullptr);
    impl_->Aes128 = EVP_CIPHER_fetch(impl_->Library, "AES-128-CBC", nullptr);
    impl_->Aes192 = EVP_CIPHER_fetch(impl_->Library, "AES-192-CBC", nullptr);
    impl_->Aes256 = EVP_CIPHER_fetch(impl_->Library, "AES-256-CBC", nullptr);
    if (!impl_->Aes128 || !impl_->Aes192 || !impl_->Aes256)
        RaiseCryptoFailed();
}

CipherSuite::~CipherSuite() = default;

std::string CipherSuite::Rc4(std::string_view key, std::string_view data) const
{
    if (!impl_->Rc4)
        throw EPdfError(kNoRc4);
    // An empty key is refused before OpenSSL would be given a key length of 0.
    if (key.empty())
        RaiseCryptoFailed();
    // RC4 is a stream cipher, so padding is off and the output is as long as the input.
    return RunCipher(impl_->Rc4, key, {}, data, true, false);
}

std::string CipherSuite::AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data,
                                       bool padding) const
{
    return RunCipher(impl_->Aes(key.size()), key, iv, data, true, padding);
}

std::string CipherSuite::AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data,
                                       bool padding) const
{
    return RunCipher(impl_->Aes(key.size()), key, iv, data, false, padding);
}

std::string CipherSuite::RandomBytes(size_t count) const
{
    std::string bytes(count, '\0');
    Check(RAND_bytes_ex(impl_->Library, reinterpret_cast<unsigned char*>(bytes.data()), count, 0));
    return bytes;
}

}  // namespace pdfparavel
