/*
 * Builds encrypted PDF fixtures with the qpdf command-line tool and extracts the facts tests
 * compare against. A plain document holding a secret title and metadata is written, and qpdf
 * encrypts it as an EncryptionCase says. qpdf's JSON output is then flattened into path-keyed
 * strings, and the file key is read from its encryption report. Helpers find an object's bytes
 * through qpdf's xref listing and pull out raw stream data or string values, undoing hex and
 * literal-string escapes, so tests can see the ciphertext as stored.
 */
#include "support/EncryptedFixtures.h"

#include <cstdlib>
#include <stdexcept>

namespace pdfparavel::testing {

namespace {

// A recursive-descent reader that stores each scalar under its path of object keys and array
// indexes joined by "|"; e.g. {"a":[1,"x"]} gives a|0 = 1 and a|1 = x. It keeps one position, at_,
// into the text and throws runtime_error with that position on malformed input.
class JsonFlattener {
public:
    explicit JsonFlattener(std::string_view text) : text_(text) {}

    FlatJson Run()
    {
        // The root gets an empty path, so top-level keys appear bare.
        Value("");
        return std::move(flat_);
    }

private:
    void Fail() const { throw std::runtime_error("malformed JSON at " + std::to_string(at_)); }

    void SkipSpace()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }

    // Skips blanks first. Reaching the end of the text counts as malformed, so callers never index
    // past it.
    char Peek()
    {
        SkipSpace();
        if (at_ >= text_.size())
            Fail();
        return text_[at_];
    }

    void Expect(char c)
    {
        if (Peek() != c)
            Fail();
        ++at_;
    }

    // Writes a code point as one to three UTF-8 bytes; e.g. 0xE9 gives 0xC3 0xA9. Four hex digits
    // never exceed 0xFFFF, so three bytes suffice.
    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string String()
    {
        Expect('"');
        std::string out;
        // A string that never closes stops the loop at the end of the text, and the final Expect
        // then fails.
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size())
                Fail();
            c = text_[at_++];
            switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u':
                if (at_ + 4 > text_.size())
                    Fail();
                // std::stoul reads the four characters as hexadecimal.
                AppendUtf8(out, static_cast<unsigned>(std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16)));
                at_ += 4;
                break;
            // Any other escape, such as \" or \\, yields the escaped character itself.
            default: out += c; break;
            }
        }
        Expect('"');
        return out;
    }

    void Value(const std::string& path)
    {
        const char c = Peek();
        if (c == '{') {
            ++at_;
            if (Peek() == '}') {
                ++at_;
                return;
            }
            do {
                const std::string key = String();
                Expect(':');
                Value(path.empty() ? key : path + "|" + key);
            } while (Peek() == ',' && ++at_);
            Expect('}');
        } else if (c == '[') {
            ++at_;
            if (Peek() == ']') {
                ++at_;
                return;
            }
            // Each element gets its index as the next path part.
            int index = 0;
            do {
                Value(path + "|" + std::to_string(index++));
            } while (Peek() == ',' && ++at_);
            Expect(']');
        } else if (c == '"') {
            // A repeated path overwrites the earlier value.
            flat_[path] = String();
        } else {
            // Numbers, true, false and null are stored as raw text, up to the next comma, closing
            // bracket, space or newline.
            const size_t start = at_;
            while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' &&
                   text_[at_] != ' ' && text_[at_] != '\n')
                ++at_;
            flat_[path] = std::string(text_.substr(start, at_ - start));
        }
    }

    std::string_view text_;
    size_t at_ = 0;
    FlatJson flat_;
};

// atoi reads the leading object number, so "3 0 R" gives 3. An absent value gives -1.
int ReferencedNumber(const std::string& reference)
{
    return reference.empty() ? -1 : std::atoi(reference.c_str());
}

}  // namespace

// A one-page document whose Info title and metadata stream hold the secret texts, so a test can
// confirm they are stored encrypted. /Length is taken from the metadata's size.
std::string SecretSource()
{
    std::string text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    text += "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>\nendobj\n";
    text += "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
    text += "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n";
    text += "{{obj 4 0}}\n<< /Type /Metadata /Subtype /XML /Length " + std::to_string(kSecretMetadata.size()) +
            " >>\nstream\n" + std::string(kSecretMetadata) + "\nendstream\nendobj\n";
    text += "{{obj 5 0}}\n<< /Title (" + std::string(kSecretTitle) + ") >>\nendobj\n";
    text += "{{xref}}trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n";
    return PdfTemplate::Build(text);
}

const std::vector<EncryptionCase>& EncryptionCases()
{
    // The first row is what RestrictedCase returns. It sets a user password and denies printing
    // and modifying through the qpdf options.
    static const std::vector<EncryptionCase> kCases = {
        {"rc4-40-user-set-print-denied",
         "user",
         "owner",
         "40 --print=n --modify=n",
         2,
         "RC4",
         40,
         true,
         {"print", "modify", "assemble", "print-high-quality"}},
        {"rc4-128-empty-user", "", "owner", "128 --use-aes=n", 3, "RC4", 128, true, {}},
        {"rc4-128-plain-metadata", "", "owner", "128 --use-aes=n --cleartext-metadata", 4, "RC4", 128, false, {}},
        {"aes-128-user-set-modify-denied",
         "user",
         "owner",
         "128 --use-aes=y --modify=none",
         4,
         "AES-128",
         128,
         true,
         {"modify", "annotate", "fill-forms", "assemble"}},
        {"aes-128-plain-metadata", "", "owner", "128 --use-aes=y --cleartext-metadata", 4, "AES-128", 128, false, {}},
        {"aes-256-empty-user", "", "owner", "256", 6, "AES-256", 256, true, {}},
        {"aes-256-user-set-plain-metadata",
         "user",
         "owner",
         "256 --cleartext-metadata --extract=n",
         6,
         "AES-256",
         256,
         false,
         {"copy"}},
        {"aes-256-revision-5", "", "owner", "256 --force-R5", 5, "AES-256", 256, true, {}},
    };
    return kCases;
}

const EncryptionCase& RestrictedCase()
{
    return EncryptionCases().front();
}

FlatJson FlattenJson(std::string_view json)
{
    return JsonFlattener(json).Run();
}

std::string EncryptedFixture::Value(const std::string& path) const
{
    const auto found = Objects.find(path);
    return found == Objects.end() ? std::string() : found->second;
}

EncryptedFixture MakeEncryptedFixture(const TempDir& dir, const EncryptionCase& row, std::optional<std::string> source,
                                      bool objectStreams)
{
    // The plain input is source when given, otherwise SecretSource. Both files go in dir under the
    // row's name.
    const std::string plain = dir.Write(std::string(row.Name) + "-plain.pdf", source ? *source : SecretSource());
    EncryptedFixture fixture;
    fixture.Path = dir.File(std::string(row.Name) + ".pdf");
    // Streams stay uncompressed, so stored stream bytes differ from the plain ones only by
    // encryption. stderr is merged into stdout, so a failure's message reaches the exception.
    const std::string encrypt = "qpdf --allow-weak-crypto --compress-streams=n --object-streams=" +
                                std::string(objectStreams ? "generate" : "disable") + " --encrypt " +
                                Quote(row.UserPassword) + " " + Quote(row.OwnerPassword) + " " + row.KeyOptions +
                                " -- " + Quote(plain) + " " + Quote(fixture.Path) + " 2>&1";
    const CommandResult made = RunCommand(encrypt);
    if (made.Status != 0)
        throw std::runtime_error("qpdf could not encrypt: " + made.Output);
    const std::string password = " --password=" + Quote(row.OwnerPassword) + " ";
    // Opening with the owner password lets qpdf decrypt and report every object in its JSON form.
    const CommandResult json = RunCommand("qpdf" + password + "--json --json-key=qpdf " + Quote(fixture.Path));
    const FlatJson all = FlattenJson(json.Output);
    for (const auto& [path, value] : all) {
        // Keeps only paths under index 1 of the "qpdf" array and strips that seven-byte prefix,
        // leaving keys such as "trailer|value|/Root".
        if (path.starts_with("qpdf|1|"))
            fixture.Objects[path.substr(7)] = value;
    }
    // /Encrypt holds a reference such as "7 0 R", so the prefix names that object's dictionary
    // keys, e.g. "obj:7 0 R|value|".
    fixture.EncryptPrefix = "obj:" + fixture.Value("trailer|value|/Encrypt") + "|value|";
    fixture.InfoNumber = ReferencedNumber(fixture.Value("trailer|value|/Info"));
    const std::string root = fixture.Value("trailer|value|/Root");
    // Follows /Root to the catalog and reads its /Metadata reference number, or -1 when either is
    // absent.
    fixture.MetadataNumber = ReferencedNumber(fixture.Value("obj:" + root + "|value|/Metadata"));
    const CommandResult key =
        RunCommand("qpdf" + password + "--show-encryption-key --show-encryption " + Quote(fixture.Path));
    const std::string marker = "Encryption key = ";
    const size_t at = key.Output.find(marker);
    if (at == std::string::npos)
        throw std::runtime_error("qpdf showed no key: " + key.Output);
    const size_t start = at + marker.size();
    // Takes the hex text after the marker, up to the end of its line.
    fixture.FileKeyHex = key.Output.substr(start, key.Output.find('\n', start) - start);
    return fixture;
}

// Each pair of digits, e.g. "ff", becomes one byte. An odd last digit is ignored.
std::string HexToBytes(std::string_view hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

std::string BytesToHex(std::string_view bytes)
{
    // Each byte gives two lowercase digits, high nibble first; e.g. 0xA5 gives "a5".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// Finds where generation 0 of the object starts in qpdf's xref listing, then returns the file
// bytes from there up to the first "endobj", or to the end if none follows. Throws when the object
// is not listed as uncompressed.
std::string ObjectTextInFile(const std::string& fileBytes, const std::string& path, const std::string& password,
                             int number)
{
    const CommandResult xref =
        RunCommand("qpdf --show-xref --password=" + Quote(password) + " " + Quote(path) + " 2>/dev/null");
    const std::string marker = "\n" + std::to_string(number) + "/0: uncompressed; offset = ";
    // The leading newline lets the marker match on the first line, and keeps "13/0" from matching
    // inside "113/0".
    const std::string listing = "\n" + xref.Output;
    const size_t at = listing.find(marker);
    if (at == std::string::npos)
        throw std::runtime_error("object not listed: " + std::to_string(number));
    const size_t offset = std::stoul(listing.substr(at + marker.size()));
    const size_t end = fileBytes.find("endobj", offset);
    return fileBytes.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
}

// Reads /Length as a decimal and takes that many bytes after the stream keyword and its CR LF, CR
// or LF.
std::string RawStreamData(const std::string& objectText)
{
    const size_t lengthAt = objectText.find("/Length ");
    size_t start = objectText.find("stream", lengthAt);
    if (lengthAt == std::string::npos || start == std::string::npos)
        throw std::runtime_error("no stream in object");
    start += 6;
    if (objectText[start] == '\r')
        ++start;
    if (objectText[start] == '\n')
        ++start;
    return objectText.substr(start, std::stoul(objectText.substr(lengthAt + 8)));
}

// Prefers a hex form "<...>" after the key and a space, decoded with HexToBytes. Otherwise reads a
// literal string and undoes its escapes.
std::string RawStringValue(const std::string& objectText, std::string_view key)
{
    const size_t hexAt = objectText.find(std::string(key) + " <");
    if (hexAt != std::string::npos) {
        const size_t start = hexAt + key.size() + 2;
        return HexToBytes(objectText.substr(start, objectText.find('>', start) - start));
    }
    // A writer may put ciphertext that happens to be mostly printable in parentheses.
    const size_t literalAt = objectText.find(std::string(key) + " (");
    if (literalAt == std::string::npos)
        throw std::runtime_error("no string value for " + std::string(key));
    std::string bytes;
    // depth counts unescaped parentheses, so balanced pairs stay in the value; the loop ends at
    // the parenthesis that closes the first one.
    int depth = 1;
    for (size_t i = literalAt + key.size() + 2; i < objectText.size(); ++i) {
        char c = objectText[i];
        if (c == '\\' && i + 1 < objectText.size()) {
            c = objectText[++i];
            if (c >= '0' && c <= '7') {
                int value = 0;
                // Up to three octal digits form one byte; e.g. \101 gives 65. The loop leaves i
                // one past the last digit, hence the step back.
                for (int digits = 0;
                     digits < 3 && i < objectText.size() && objectText[i] >= '0' && objectText[i] <= '7'; ++digits, ++i)
                    value = value * 8 + (objectText[i] - '0');
                --i;
                bytes.push_back(static_cast<char>(value));
                continue;
            }
            // Named escapes map by position in from and to. A backslash before CR, LF or CR LF
            // drops that line end, and any other escaped byte, such as a parenthesis, is kept.
            const std::string_view from = "nrtbf", to = "\n\r\t\b\f";
            if (const size_t k = from.find(c); k != std::string_view::npos)
                bytes.push_back(to[k]);
            else if (c == '\r' || c == '\n')
                i += (c == '\r' && i + 1 < objectText.size() && objectText[i + 1] == '\n') ? 1 : 0;
            else
                bytes.push_back(c);
            continue;
        }
        if (c == '(')
            ++depth;
        if (c == ')' && --depth == 0)
            break;
        bytes.push_back(c);
    }
    return bytes;
}

}  // namespace pdfparavel::testing
