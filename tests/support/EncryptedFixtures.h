#pragma once

// Encrypted test documents, made at test time by qpdf from a small plain document, and what
// qpdf itself reports about them (its JSON view and the file key it computes).

#include "support/PdfBuilder.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel::testing {

// The plain document every encrypted fixture starts from: a title and an uncompressed
// metadata stream, so that both strings and streams get encrypted.
inline constexpr std::string_view kSecretTitle = "Hello secret";
inline constexpr std::string_view kSecretMetadata =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"
    "<?xpacket end=\"w\"?>";
std::string SecretSource();

struct EncryptionCase {
    const char* Name;
    const char* UserPassword;
    const char* OwnerPassword;
    // What follows the passwords in qpdf's --encrypt.
    const char* KeyOptions;
    int Revision;
    const char* Method;  // as the handler names it
    int KeyBits;
    bool MetadataEncrypted;
    // Permission words the options take away.
    std::vector<std::string> Denied;
};
inline void PrintTo(const EncryptionCase& row, std::ostream* out)
{
    *out << row.Name;
}
// 40-bit and 128-bit RC4, AES-128 and AES-256 (revisions 5 and 6), with the user password
// empty and set, metadata encrypted and left plain, some with restrictions.
const std::vector<EncryptionCase>& EncryptionCases();
// The 40-bit case: user password "user", owner "owner", changes denied.
const EncryptionCase& RestrictedCase();

// qpdf --json flattened: every scalar under its path of keys and indexes joined by "|",
// strings without their quotes ("b:..." and "u:..." as qpdf writes them).
using FlatJson = std::map<std::string, std::string>;
FlatJson FlattenJson(std::string_view json);

struct EncryptedFixture {
    std::string Path;
    FlatJson Objects;           // qpdf's "qpdf" section, key prefix "obj:N 0 R|value|" or "trailer|value|"
    std::string EncryptPrefix;  // "obj:N 0 R|value|" of the /Encrypt dictionary
    std::string FileKeyHex;     // as qpdf --show-encryption-key prints it
    int InfoNumber = -1;
    int MetadataNumber = -1;

    // A value under a prefix, empty when absent.
    std::string Value(const std::string& path) const;
};

// Encrypts SecretSource (or `source`) with qpdf into dir; fails the test when qpdf refuses.
// With `objectStreams` the objects qpdf may compress are kept in object streams (encrypted
// with their stream), otherwise every object stands in the file.
EncryptedFixture MakeEncryptedFixture(const TempDir& dir, const EncryptionCase& row,
                                      std::optional<std::string> source = std::nullopt, bool objectStreams = false);

std::string HexToBytes(std::string_view hex);
std::string BytesToHex(std::string_view bytes);
// The bytes an object holds in the file: from its offset (qpdf --show-xref) on.
std::string ObjectTextInFile(const std::string& fileBytes, const std::string& path, const std::string& password,
                             int number);
// The raw (still encrypted) data of a stream object, and of a string value (hexadecimal or literal).
std::string RawStreamData(const std::string& objectText);
std::string RawStringValue(const std::string& objectText, std::string_view key);

}  // namespace pdfparavel::testing
