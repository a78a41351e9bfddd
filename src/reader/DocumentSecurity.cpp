#include "reader/DocumentSecurity.h"

#include "reader/AnalystImpl.h"
#include "reader/Lexer.h"
#include "reader/PdfObject.h"

namespace pdfparavel {

using namespace std::string_view_literals;

namespace {

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The security handler's own reading of a literal string, by the standard's rules: the keys
// are computed from these bytes, so they must be the bytes every other reader takes (only
// 0-7 make an octal escape). The text layer's reading, which counts 8 and 9 as digits for
// the document's text, must not be used here.
std::string LiteralBytes(std::string_view body)
{
    std::string bytes;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\r') {
            // An unescaped line end of any kind is one line feed.
            bytes += '\n';
            if (i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= body.size()) {
            if (c != '\\')
                bytes += c;
            continue;
        }
        const char escaped = body[++i];
        switch (escaped) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case '\r':
            if (i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
            break;
        case '\n': break;
        default:
            if (IsOctal(escaped)) {
                int value = escaped - '0';
                for (int more = 0; more < 2 && i + 1 < body.size() && IsOctal(body[i + 1]); ++more)
                    value = value * 8 + (body[++i] - '0');
                bytes += static_cast<char>(value & 0xFF);
            } else {
                bytes += escaped;
            }
            break;
        }
    }
    return bytes;
}

// The encryption dictionary's values as the handler needs them. Strings there are never
// encrypted: they are what the keys are computed from.
std::string NameOf(const PdfObject& dictionary, std::string_view key)
{
    const PdfObject* value = dictionary.Get(key);
    return value && value->Type == PdfObject::Kind::Name ? value->Text : std::string();
}

std::optional<int64_t> NumberOf(const PdfObject& dictionary, std::string_view key)
{
    const PdfObject* value = dictionary.Get(key);
    if (!value || value->Type != PdfObject::Kind::Integer)
        return std::nullopt;
    return value->Integer;
}

std::optional<std::string> StringOf(const PdfObject& dictionary, std::string_view key)
{
    const PdfObject* value = dictionary.Get(key);
    if (!value || value->Type != PdfObject::Kind::String)
        return std::nullopt;
    return StringTokenBytes(value->Text).value_or(std::string());
}

EncryptionValues ValuesOf(const PdfObject& dictionary)
{
    EncryptionValues values;
    values.Filter = NameOf(dictionary, "Filter");
    values.SubFilter = NameOf(dictionary, "SubFilter");
    values.V = NumberOf(dictionary, "V");
    values.R = NumberOf(dictionary, "R");
    values.Length = NumberOf(dictionary, "Length");
    values.P = NumberOf(dictionary, "P");
    values.O = StringOf(dictionary, "O");
    values.U = StringOf(dictionary, "U");
    values.OE = StringOf(dictionary, "OE");
    values.UE = StringOf(dictionary, "UE");
    values.Perms = StringOf(dictionary, "Perms");
    if (const PdfObject* flag = dictionary.Get("EncryptMetadata"); flag && flag->Type == PdfObject::Kind::Boolean)
        values.EncryptMetadata = flag->Boolean;
    values.StmF = NameOf(dictionary, "StmF");
    values.StrF = NameOf(dictionary, "StrF");
    if (const PdfObject* filters = dictionary.Get("CF"); filters && filters->Type == PdfObject::Kind::Dictionary) {
        for (const PdfEntry& filter : filters->Entries) {
            if (filter.second.Type == PdfObject::Kind::Dictionary)
                values.CryptFilters.push_back(
                    {filter.first, NameOf(filter.second, "CFM"), NumberOf(filter.second, "Length")});
        }
    }
    return values;
}

// The first string of the trailer's /ID array, empty when there is none.
std::string FirstIdBytes(const std::string& idArray)
{
    try {
        MemoryStream stream(idArray);
        const PdfObject id = ObjectParser(stream, -1).ParseValue();
        if (id.Type != PdfObject::Kind::Array || id.Items.empty() || id.Items[0].Type != PdfObject::Kind::String)
            return {};
        return StringTokenBytes(id.Items[0].Text).value_or(std::string());
    } catch (const EPdfError&) {
        return {};
    }
}

// The trailer's /Encrypt: a reference to the dictionary, or (rarely) the dictionary itself.
PdfObject EncryptDictionary(TPDFAnalyst& analyst, const std::string& entry)
{
    MemoryStream text(entry);
    const PdfObject value = ObjectParser(text, -1).ParseValue();
    if (value.Type != PdfObject::Kind::Reference)
        return value;
    if (!analyst.IsValidId(static_cast<int32_t>(value.Integer)))
        return {};
    return analyst.Objects().Resolve(value);
}

}  // namespace

std::optional<std::string> StringTokenBytes(std::string_view written)
{
    // A string that runs to the end of damaged data is taken as far as it goes.
    if (written.starts_with('(')) {
        written.remove_prefix(1);
        if (written.ends_with(')'))
            written.remove_suffix(1);
        return LiteralBytes(written);
    }
    if (written.starts_with('<') && !written.starts_with("<<")) {
        written.remove_prefix(1);
        if (written.ends_with('>'))
            written.remove_suffix(1);
        return HexDigitBytes(written, true);
    }
    return std::nullopt;
}

std::string HexStringToken(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "<";
    for (const char c : bytes) {
        text += kDigits[static_cast<uint8_t>(c) >> 4];
        text += kDigits[static_cast<uint8_t>(c) & 15];
    }
    return text + ">";
}

std::string TransformStrings(std::string_view objectText, const StringTransform& transform)
{
    MemoryStream stream(objectText);
    Lexer lexer(stream);
    std::string out;
    size_t copied = 0;
    // A stream's data is no string: the scan ends at its keyword.
    for (Token token = lexer.Next(); token.Kind != TokenKind::End && !token.IsKeyword("stream"); token = lexer.Next()) {
        if (token.Kind != TokenKind::String && token.Kind != TokenKind::HexString)
            continue;
        // The string as written, from the text itself: the token keeps only the first bytes of a long one.
        const auto start = static_cast<size_t>(token.Offset);
        const auto end = static_cast<size_t>(stream.Position());
        out.append(objectText.substr(copied, start - copied));
        out +=
            HexStringToken(transform(StringTokenBytes(objectText.substr(start, end - start)).value_or(std::string())));
        copied = end;
    }
    out.append(objectText.substr(copied));
    return out;
}

std::string EncryptObjectStrings(const SecurityHandler* security, std::string_view objectText, int32_t number,
                                 int32_t generation)
{
    if (!security)
        return std::string(objectText);
    return TransformStrings(
        objectText, [&](const std::string& bytes) { return security->EncryptString(number, generation, bytes); });
}

std::string DecryptObjectStrings(const SecurityHandler* security, std::string_view objectText, int32_t number,
                                 int32_t generation)
{
    if (!security)
        return std::string(objectText);
    return TransformStrings(
        objectText, [&](const std::string& bytes) { return security->DecryptString(number, generation, bytes); });
}

void TPDFAnalyst::SetUpSecurity()
{
    PdfObject dictionary;
    try {
        dictionary = EncryptDictionary(*this, encryptEntry_);
    } catch (const EPdfError& error) {
        throw EEncryptionError(message::kEncryptUnreadable, error.ObjectNumber(), error.Offset());
    }
    if (dictionary.Type != PdfObject::Kind::Dictionary)
        throw EEncryptionError(message::kEncryptUnreadable);
    security_ = std::make_unique<SecurityHandler>(ValuesOf(dictionary), FirstIdBytes(trailerId_), password_);
}

std::string TPDFAnalyst::DecryptObjectText(int32_t id, int32_t generation, std::string_view text) const
{
    return DecryptObjectStrings(security_.get(), text, id, generation);
}

}  // namespace pdfparavel
