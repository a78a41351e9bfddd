#pragma once

// Digests and ciphers from OpenSSL's libcrypto; the only place the program calls it.
// Byte strings are held in std::string, as PDF strings are.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace pdfparavel {

enum class DigestKind { Md5, Sha256, Sha384, Sha512 };

// A running digest over pieces, for data too large to join first.
class Digester {
public:
    explicit Digester(DigestKind kind);
    ~Digester();
    Digester(const Digester&) = delete;
    Digester& operator=(const Digester&) = delete;

    void Update(const void* data, size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest; the digester is spent afterwards.
    std::string Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The digest of the pieces joined.
std::string Digest(DigestKind kind, std::initializer_list<std::string_view> pieces);

// One library context with the default provider and the legacy one, where OpenSSL 3 keeps RC4.
// A document's security handler owns one; nothing is shared between documents.
class CipherSuite {
public:
    CipherSuite();
    ~CipherSuite();
    CipherSuite(const CipherSuite&) = delete;
    CipherSuite& operator=(const CipherSuite&) = delete;

    // RC4 is its own inverse. Raises EPdfError when this OpenSSL has no RC4.
    std::string Rc4(std::string_view key, std::string_view data) const;
    // AES in CBC mode with a 16-, 24- or 32-byte key. With padding off the data must be whole
    // blocks; with padding on, decryption raises EPdfError when the padding is wrong.
    std::string AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data, bool padding) const;
    std::string AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data, bool padding) const;
    // Bytes from OpenSSL's random generator, for initialisation vectors.
    std::string RandomBytes(size_t count) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pdfparavel
