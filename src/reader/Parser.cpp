/*
 * Turns a PDF object's bytes into a PdfObject tree, one token at a time from the Lexer. ParseValue
 * builds nested arrays and dictionaries with an explicit stack of Frames instead of recursion, so
 * depth and token count can be capped by kMaxNesting and kMaxObjectTokens. ParseIndirect reads the
 * "N G obj" header, calls ParseValue, and for a dictionary followed by "stream" has ReadStreamData
 * record the data range. Every malformed input ends in EPdfError naming the object and the offset.
 */
#include "platform/Errors.h"
#include "reader/PdfObject.h"
#include "reader/ReaderMessages.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace pdfparavel {

namespace {

// from_chars rejects a leading '+', so it is stripped first. An empty text, trailing bytes or
// overflow give none: "+12" gives 12, "12a" and a lone "+" give none.
std::optional<int64_t> ToInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A container being filled, and for a dictionary the key waiting for its value.
struct Frame {
    PdfObject Object;
    std::string Key;
    int64_t KeyStart = -1;
    bool HasKey = false;
};

}  // namespace

const PdfObject* PdfObject::Get(std::string_view key) const
{
    // Scans from the back so the last of duplicate keys wins: << /A 1 /A 2 >> gives 2.
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
        if (it->first == key)
            return &it->second;
    return nullptr;
}

void ObjectParser::Refuse(int64_t offset) const
{
    throw EPdfError(message::kGetObjectFailed, objectNumber_, offset);
}

// After an integer: "G R" makes it a reference; otherwise the stream goes back.
bool ObjectParser::ReadReferenceTail(PdfObject& object)
{
    ByteStream& stream = lexer_.Stream();
    // Remembered so that an integer that is not a reference gives back what was read past it. In
    // "[1 2 3]", after 1 the tokens 2 and 3 are read, no R follows, and the stream returns to 2.
    const int64_t position = stream.Position();
    const Token generation = lexer_.Next();
    if (generation.Kind == TokenKind::Integer) {
        const Token keyword = lexer_.Next();
        const auto value = ToInteger(generation.Text);
        // The object number is later cast to int32, hence the INT32_MAX bound; generations outside
        // 0..65535 make no reference.
        if (keyword.IsKeyword("R") && value && *value >= 0 && *value <= 65535 && object.Integer >= 0 &&
            object.Integer <= INT32_MAX) {
            object.Type = PdfObject::Kind::Reference;
            object.Generation = static_cast<int32_t>(*value);
            // The reference's End reaches past "G R", not just the first integer.
            object.End = stream.Position();
            return true;
        }
    }
    stream.Seek(position);
    return false;
}

PdfObject ObjectParser::ParseValue()
{
    std::vector<Frame> stack;
    size_t tokens = 0;
    for (;;) {
        const Token token = lexer_.Next();
        // Only tokens taken by this loop count; the two that ReadReferenceTail reads ahead do not.
        if (++tokens > kMaxObjectTokens)
            throw EPdfError(message::kObjectTooLarge, objectNumber_, token.Offset);
        PdfObject value;
        value.Start = token.Offset;
        value.End = lexer_.Stream().Position();
        bool complete = true;
        switch (token.Kind) {
        case TokenKind::End:
        // Refuse never returns, so these cases do not fall into the Integer case.
        case TokenKind::Unexpected: Refuse(token.Offset);
        case TokenKind::Integer: {
            const auto number = ToInteger(token.Text);
            if (!number)
                Refuse(token.Offset);
            value.Type = PdfObject::Kind::Integer;
            value.Integer = *number;
            // Only inside containers and at the top can "n g R" stand; keys are never numbers.
            ReadReferenceTail(value);
            break;
        }
        case TokenKind::Real:
            value.Type = PdfObject::Kind::Real;
            value.Text = token.Text;
            break;
        case TokenKind::Name:
            value.Type = PdfObject::Kind::Name;
            value.Text = token.Text;
            break;
        case TokenKind::String:
        case TokenKind::HexString:
            value.Type = PdfObject::Kind::String;
            value.Text = token.Text;
            break;
        case TokenKind::Keyword:
            // Any other bare keyword (such as "obj" or "stream") cannot be a value here.
            if (token.Text == "true" || token.Text == "false") {
                value.Type = PdfObject::Kind::Boolean;
                value.Boolean = token.Text == "true";
            } else if (token.Text == "null") {
                value.Type = PdfObject::Kind::Null;
            } else {
                Refuse(token.Offset);
            }
            break;
        case TokenKind::ArrayOpen:
        case TokenKind::DictOpen:
            if (stack.size() >= static_cast<size_t>(kMaxNesting))
                throw EPdfError(message::kObjectTooLarge, objectNumber_, token.Offset);
            value.Type = token.Kind == TokenKind::ArrayOpen ? PdfObject::Kind::Array : PdfObject::Kind::Dictionary;
            // The container waits on the stack and becomes a value only at its closing bracket.
            stack.push_back(Frame{std::move(value), {}, false});
            complete = false;
            break;
        case TokenKind::ArrayClose:
        case TokenKind::DictClose: {
            const auto kind =
                token.Kind == TokenKind::ArrayClose ? PdfObject::Kind::Array : PdfObject::Kind::Dictionary;
            // The closer must match the innermost container, and a dictionary may not end on a key
            // without a value: "<< /A >>" and "[1 >>" are both refused.
            if (stack.empty() || stack.back().Object.Type != kind || stack.back().HasKey)
                Refuse(token.Offset);
            value = std::move(stack.back().Object);
            value.End = lexer_.Stream().Position();
            stack.pop_back();
            break;
        }
        }
        if (!complete)
            continue;
        // A scalar at the top, or the outermost container once closed, is the result; tokens after
        // it are left unread.
        if (stack.empty())
            return value;
        Frame& frame = stack.back();
        if (frame.Object.Type == PdfObject::Kind::Array) {
            frame.Object.Items.push_back(std::move(value));
        } else if (!frame.HasKey) {
            if (value.Type != PdfObject::Kind::Name)
                Refuse(value.Start);
            frame.Key = std::move(value.Text);
            frame.KeyStart = value.Start;
            frame.HasKey = true;
        } else {
            frame.Object.Entries.emplace_back(std::move(frame.Key), std::move(value), frame.KeyStart);
            frame.HasKey = false;
        }
    }
}

PdfObject ObjectParser::ParseIndirect(const LengthResolver& resolveLength)
{
    const Token number = lexer_.Next();
    const Token generation = lexer_.Next();
    const Token keyword = lexer_.Next();
    const auto numberValue = ToInteger(number.Text);
    // With objectNumber_ at -1 any number passes; an out-of-range generation only becomes 0
    // further down.
    if (number.Kind != TokenKind::Integer || generation.Kind != TokenKind::Integer || !keyword.IsKeyword("obj") ||
        !numberValue || (objectNumber_ != -1 && *numberValue != objectNumber_))
        throw EPdfError(message::kBadObjectId, objectNumber_, number.Offset);
    PdfObject object = ParseValue();
    const auto generationValue = ToInteger(generation.Text);
    object.Generation = generationValue && *generationValue >= 0 && *generationValue <= 65535
                            ? static_cast<int32_t>(*generationValue)
                            : 0;
    // Peek leaves "endobj" unread when no stream follows.
    if (object.Type == PdfObject::Kind::Dictionary && lexer_.Peek().IsKeyword("stream")) {
        lexer_.Next();
        object.Type = PdfObject::Kind::Stream;
        ReadStreamData(object, resolveLength);
    }
    return object;
}

void ObjectParser::ReadStreamData(PdfObject& object, const LengthResolver& resolveLength)
{
    ByteStream& stream = lexer_.Stream();
    // The keyword is followed by CRLF or LF; a lone CR is taken as well.
    const int afterKeyword = stream.ReadByteOrEnd();
    // CR LF and a lone CR are both taken as the end of line; any other byte is put back and starts
    // the data.
    if (afterKeyword == '\r') {
        if (stream.ReadByteOrEnd() != '\n')
            stream.Seek(stream.Position() - 1);
    } else if (afterKeyword != '\n' && afterKeyword >= 0) {
        stream.Seek(stream.Position() - 1);
    }
    object.DataStart = stream.Position();
    int64_t length = -1;
    // A /Length that is a reference needs a resolver. Without one, or with any other value type,
    // the length stays -1 and the stream is refused.
    if (const PdfObject* value = object.Get("Length")) {
        if (value->Type == PdfObject::Kind::Integer)
            length = value->Integer;
        else if (value->Type == PdfObject::Kind::Reference && resolveLength)
            length = resolveLength(static_cast<int32_t>(value->Integer));
    }
    // The length is believed only when the data it gives stays inside the stream and is
    // followed by "endstream".
    if (length < 0 || length > stream.Size() - object.DataStart)
        Refuse(object.DataStart);
    stream.Seek(object.DataStart + length);
    // "endstream" must be the next token after exactly `length` bytes, so a wrong length cannot be
    // accepted.
    if (!lexer_.Next().IsKeyword("endstream"))
        Refuse(object.DataStart + length);
    object.DataLength = length;
    object.End = stream.Position();
}

}  // namespace pdfparavel
