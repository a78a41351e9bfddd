#include "reader/DocumentSecurity.h"

#include "reader/AnalystImpl.h"

namespace pdfparavel {

using namespace std::string_view_literals;

namespace {

// The /Encrypt dictionary is a few hundred bytes with one level of crypt filters.
constexpr int kMaxEncryptNesting = 8;

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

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

std::string HexBytes(std::string_view body)
{
    std::string bytes;
    int high = -1;
    for (const char c : body) {
        const int value = HexValue(c);
        if (value < 0)
            continue;
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>(high << 4 | value);
            high = -1;
        }
    }
    // An odd last digit stands for its high half.
    if (high >= 0)
        bytes += static_cast<char>(high << 4);
    return bytes;
}

// The string that starts at `start` ("(" or "<") as written; the stream stands after it.
std::string ReadStringText(ByteStream& stream, int64_t start)
{
    stream.Seek(start);
    if (stream.ReadByte() == '(') {
        SkipLiteralString(stream);
    } else {
        for (int byte = stream.ReadByteOrEnd(); byte >= 0 && byte != '>'; byte = stream.ReadByteOrEnd()) {
        }
    }
    const int64_t end = stream.Position();
    std::string text(static_cast<size_t>(end - start), '\0');
    stream.Seek(start);
    stream.ReadExact(text.data(), text.size());
    return text;
}

// A value of the encryption dictionary as far as the handler needs it. Its entries are a
// named type: a std::pair holding the type being defined is not accepted by every library.
struct EncryptEntry;

struct EncryptValue {
    enum class Kind { Other, Name, Number, String, Boolean, Dictionary } Type = Kind::Other;
    std::string Text;
    std::vector<EncryptEntry> Entries;
};

struct EncryptEntry {
    EncryptEntry(std::string key, EncryptValue value) : Key(std::move(key)), Value(std::move(value)) {}
    std::string Key;
    EncryptValue Value;
};

EncryptValue ReadEncryptValue(ByteStream& stream, int depth);

EncryptValue ReadEncryptDictionary(ByteStream& stream, int depth)
{
    EncryptValue dictionary;
    dictionary.Type = EncryptValue::Kind::Dictionary;
    for (;;) {
        std::string key = ReadToken(stream);
        while (key == "%"sv) {
            SkipLine(stream);
            key = ReadToken(stream);
        }
        if (key == ">"sv) {
            if (stream.ReadByteOrEnd() != '>')
                throw EEncryptionError(message::kEncryptUnreadable, -1, stream.Position());
            return dictionary;
        }
        if (key == "endobj"sv || key.empty() || key.front() != '/')
            throw EEncryptionError(message::kEncryptUnreadable, -1, stream.Position());
        EncryptValue value = ReadEncryptValue(stream, depth + 1);
        dictionary.Entries.emplace_back(key.substr(1), std::move(value));
    }
}

EncryptValue ReadEncryptValue(ByteStream& stream, int depth)
{
    if (depth > kMaxEncryptNesting)
        throw EEncryptionError(message::kEncryptUnreadable, -1, stream.Position());
    SkipBlanks(stream);
    const int64_t start = stream.Position();
    const std::string token = ReadToken(stream);
    EncryptValue value;
    if (token == "<"sv) {
        if (stream.ReadByteOrEnd() == '<')
            return ReadEncryptDictionary(stream, depth);
        value.Type = EncryptValue::Kind::String;
        value.Text = StringTokenBytes(ReadStringText(stream, start)).value_or(std::string());
    } else if (token == "("sv) {
        value.Type = EncryptValue::Kind::String;
        value.Text = StringTokenBytes(ReadStringText(stream, start)).value_or(std::string());
    } else if (token == "["sv) {
        SkipArray(stream);
    } else if (token.starts_with('/')) {
        value.Type = EncryptValue::Kind::Name;
        value.Text = token.substr(1);
    } else if (token == "true"sv || token == "false"sv) {
        value.Type = EncryptValue::Kind::Boolean;
        value.Text = token;
    } else if (!token.empty() &&
               (token.front() == '-' || token.front() == '+' || (token.front() >= '0' && token.front() <= '9'))) {
        value.Type = EncryptValue::Kind::Number;
        value.Text = token;
    }
    return value;
}

const EncryptValue* Find(const EncryptValue& dictionary, std::string_view key)
{
    const EncryptValue* found = nullptr;
    for (const auto& [name, value] : dictionary.Entries) {
        if (name == key)
            found = &value;
    }
    return found;
}

std::string NameOf(const EncryptValue& dictionary, std::string_view key)
{
    const EncryptValue* value = Find(dictionary, key);
    return value && value->Type == EncryptValue::Kind::Name ? value->Text : std::string();
}

std::optional<int64_t> NumberOf(const EncryptValue& dictionary, std::string_view key)
{
    const EncryptValue* value = Find(dictionary, key);
    if (!value || value->Type != EncryptValue::Kind::Number)
        return std::nullopt;
    const int64_t number = StrToInt64Def(value->Text, INT64_MIN);
    return number == INT64_MIN ? std::nullopt : std::optional<int64_t>(number);
}

std::optional<std::string> StringOf(const EncryptValue& dictionary, std::string_view key)
{
    const EncryptValue* value = Find(dictionary, key);
    if (!value || value->Type != EncryptValue::Kind::String)
        return std::nullopt;
    return value->Text;
}

EncryptionValues ValuesOf(const EncryptValue& dictionary)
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
    if (const EncryptValue* flag = Find(dictionary, "EncryptMetadata");
        flag && flag->Type == EncryptValue::Kind::Boolean)
        values.EncryptMetadata = flag->Text == "true";
    values.StmF = NameOf(dictionary, "StmF");
    values.StrF = NameOf(dictionary, "StrF");
    if (const EncryptValue* filters = Find(dictionary, "CF");
        filters && filters->Type == EncryptValue::Kind::Dictionary) {
        for (const auto& [name, filter] : filters->Entries) {
            if (filter.Type == EncryptValue::Kind::Dictionary)
                values.CryptFilters.push_back({name, NameOf(filter, "CFM"), NumberOf(filter, "Length")});
        }
    }
    return values;
}

// The first string of the trailer's /ID array, empty when there is none.
std::string FirstIdBytes(const std::string& idArray)
{
    try {
        MemoryStream stream(idArray);
        if (ReadToken(stream) != "["sv)
            return {};
        SkipBlanks(stream);
        const int64_t start = stream.Position();
        const std::string open = ReadToken(stream);
        if (open != "("sv && open != "<"sv)
            return {};
        return StringTokenBytes(ReadStringText(stream, start)).value_or(std::string());
    } catch (const EReadError&) {
        return {};
    }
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
        return HexBytes(written);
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
    std::string out;
    int64_t copied = 0;
    const auto copyUpTo = [&](int64_t position) {
        out.append(objectText.substr(static_cast<size_t>(copied), static_cast<size_t>(position - copied)));
        copied = position;
    };
    try {
        for (;;) {
            SkipBlanks(stream);
            const int64_t start = stream.Position();
            const std::string token = ReadToken(stream);
            if (token == "%"sv) {
                SkipLine(stream);
            } else if (token == "stream"sv) {
                break;
            } else if (token == "("sv || (token == "<"sv && stream.ReadByteOrEnd() != '<')) {
                const std::string written = ReadStringText(stream, start);
                copyUpTo(start);
                out += HexStringToken(transform(StringTokenBytes(written).value_or(std::string())));
                copied = stream.Position();
            }
        }
    } catch (const EReadError&) {
        // The end of the text.
    }
    copyUpTo(static_cast<int64_t>(objectText.size()));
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

void TPDFAnalyst::Impl::SetUpSecurity(TPDFAnalyst& analyst)
{
    std::unique_ptr<MemoryStream> copy;
    const std::string& entry = analyst.encryptEntry_;
    MemoryStream reference(entry + " ");
    if (const int32_t id = StrToIntDef(ReadToken(reference), -1); id >= 0 && analyst.IsValidId(id)) {
        copy = analyst.GetObjectStream(id);
        SkipObjectHeader(*copy);
    } else {
        copy = std::make_unique<MemoryStream>(entry);
    }
    EncryptValue dictionary;
    try {
        dictionary = ReadEncryptValue(*copy, 0);
    } catch (const EReadError&) {
        throw EEncryptionError(message::kEncryptUnreadable);
    }
    if (dictionary.Type != EncryptValue::Kind::Dictionary)
        throw EEncryptionError(message::kEncryptUnreadable);
    analyst.security_ =
        std::make_unique<SecurityHandler>(ValuesOf(dictionary), FirstIdBytes(analyst.trailerId_), analyst.password_);
}

std::string TPDFAnalyst::Impl::DecryptObjectText(const TPDFAnalyst& analyst, int32_t id, int32_t generation,
                                                 std::string_view text)
{
    return DecryptObjectStrings(analyst.security_.get(), text, id, generation);
}

}  // namespace pdfparavel
