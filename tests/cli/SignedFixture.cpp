/*
 * Builds a signed one-page PDF at test time in two passes over the same bytes. The template
 * carries a /ByteRange of fixed-width zero placeholders and a /Contents hex string of zeros. Once
 * PdfTemplate::Build has fixed the layout, the real offsets are written into the placeholders at
 * the same width, so nothing moves. The bytes outside the /Contents string are saved to a file and
 * signed by openssl as detached CMS, and the signature's hex overwrites the leading zeros of
 * /Contents. The /ByteRange must be filled before those bytes are cut out, since it lies inside
 * the signed part.
 */
#include "SignedFixture.h"

#include <cstdio>

namespace pdfparavel::testing {

namespace {

// Room for the DER signature as hex digits; an RSA-2048 signature with its certificate takes about 2,600.
constexpr size_t kContentsDigits = 8192;
// Three ten-digit fields, the same 32 characters that three TenDigits values and their two spaces
// take.
constexpr std::string_view kRangePlaceholder = "0000000000 0000000000 0000000000";

// A non-zero certification adds /Perms /DocMDP in the catalog, pointing at signature object 6, and
// a /Reference carrying the level as /P. 0 adds neither.
std::string Template(int certification)
{
    const std::string perms = certification ? " /Perms << /DocMDP 6 0 R >>" : "";
    const std::string reference =
        certification ? " /Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type "
                        "/TransformParams /P " +
                            std::to_string(certification) + " /V /1.2 >> >>]"
                      : "";
    return "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"
           "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /SigFlags 3 >>" +
           perms +
           " >>\nendobj\n"
           "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
           "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] >>\nendobj\n"
           "{{obj 4 0}}\n<< /Title (Signed) /Producer (Test) >>\nendobj\n"
           "{{obj 5 0}}\n<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /V 6 0 R /Rect [0 0 0 0] /F 132 "
           "/P 3 0 R >>\nendobj\n"
           "{{obj 6 0}}\n<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /M (D:20260101000000Z)" +
           reference + " /ByteRange [0 " + std::string(kRangePlaceholder) + "] /Contents <" +
           std::string(kContentsDigits, '0') +
           "> >>\nendobj\n"
           "{{xref}}trailer\n<< /Size 7 /Root 1 0 R /Info 4 0 R >>\n{{startxref}}\n%%EOF\n";
}

// Zero-pads to ten digits, so 1234 gives "0000001234" and the placeholder keeps its width.
std::string TenDigits(size_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%010zu", value);
    return buffer;
}

// Two lowercase hex digits per byte, high nibble first: 0x3A gives "3a".
std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

}  // namespace

std::optional<std::string> MakeSignedPdf(const TempDir& dir, const std::string& name, int certification,
                                         std::string& why)
{
    if (!ToolAvailable("openssl")) {
        why = "the openssl tool is needed to sign a test file";
        return std::nullopt;
    }
    const std::string key = dir.File("signer-key.pem");
    const std::string certificate = dir.File("signer-cert.pem");
    // Makes a fresh self-signed RSA-2048 certificate and an unencrypted key in the temporary
    // folder, with the tool's output silenced.
    if (RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + certificate +
                   "' -subj /CN=Paravel-Test -days 2 >/dev/null 2>&1")
            .Status != 0) {
        why = "openssl could not make a test key";
        return std::nullopt;
    }
    std::string pdf = PdfTemplate::Build(Template(certification));
    // contentsStart is the offset of the "<" that opens the hex string, and contentsEnd is one
    // past its ">". With "<" at 1000, the end is 1000 + 8192 + 2 = 9194, and the range written is
    // 1000, 9194 and the file size less 9194.
    const size_t contentsStart = pdf.find("/Contents <") + std::string_view("/Contents ").size();
    const size_t contentsEnd = contentsStart + kContentsDigits + 2;
    const std::string range =
        TenDigits(contentsStart) + " " + TenDigits(contentsEnd) + " " + TenDigits(pdf.size() - contentsEnd);
    // The replacement has the same width, so contentsStart, contentsEnd and pdf.size() stay valid.
    pdf.replace(pdf.find(kRangePlaceholder), kRangePlaceholder.size(), range);
    // The signed data is the file minus the hex string and its brackets, exactly what the
    // /ByteRange names.
    const std::string data = dir.Write(name + ".signed-bytes", pdf.substr(0, contentsStart) + pdf.substr(contentsEnd));
    const std::string signature = dir.File(name + ".p7s");
    // -binary stops openssl from translating line endings in the data. Without -nodetach, the data
    // itself is left out of the DER signature.
    if (RunCommand("openssl cms -sign -binary -md sha256 -in '" + data + "' -signer '" + certificate + "' -inkey '" +
                   key + "' -outform DER -out '" + signature + "' >/dev/null 2>&1")
            .Status != 0) {
        why = "openssl could not sign the test file";
        return std::nullopt;
    }
    const std::string hex = Hex(ReadFileBytes(signature));
    if (hex.size() > kContentsDigits) {
        why = "the signature does not fit its place";
        return std::nullopt;
    }
    // The hex starts just after "<", and the zeros after it remain as padding up to ">". No signed
    // byte changes.
    pdf.replace(contentsStart + 1, hex.size(), hex);
    return dir.Write(name, pdf);
}

}  // namespace pdfparavel::testing
