#include "reader/Lexer.h"

#include "platform/ByteClass.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace pdfparavel {

namespace {

constexpr int kEnd = -1;

void Keep(std::string& text, int byte)
{
    if (text.size() < kMaxTokenLength)
        text.push_back(static_cast<char>(byte));
}

bool IsRealText(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(static_cast<uint8_t>(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits && point;
}

}  // namespace

bool IsIntegerText(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!IsDigit(static_cast<uint8_t>(text[i])))
            return false;
    return true;
}

bool IsUnsignedIntegerText(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); });
}

std::optional<std::string> HexDigitBytes(std::string_view text, bool skipOthers)
{
    std::string bytes;
    int high = -1;
    for (const char c : text) {
        if (c == '>')
            break;
        const int value = HexValue(c);
        if (value < 0) {
            if (skipOthers || IsBlank(static_cast<uint8_t>(c)))
                continue;
            return std::nullopt;
        }
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>(high << 4 | value);
            high = -1;
        }
    }
    if (high >= 0)
        bytes += static_cast<char>(high << 4);
    return bytes;
}

namespace {

// The text of a stray delimiter token, which outlives any read.
std::string_view StrayDelimiter(int byte)
{
    constexpr std::string_view kStray = ")>{}";
    return kStray.substr(kStray.find(static_cast<char>(byte)), 1);
}

// The lexer reads everything a byte at a time. Through the base class each byte costs a call
// that cannot be inlined; the two stream classes that hold nearly all parsed data are final,
// so the scanning below is made for each of them and their byte reads inline.
template <class Stream>
class Scan {
public:
    explicit Scan(Stream& stream) : stream_(stream) {}

    void StepBack() { stream_.Seek(stream_.Position() - 1); }

    void SkipSpace()
    {
        if constexpr (std::is_same_v<Stream, MemoryStream>) {
            const std::vector<uint8_t>& data = stream_.Data();
            auto at = static_cast<size_t>(stream_.Position());
            while (at < data.size()) {
                if (data[at] == '%') {
                    // A comment counts as white space wherever white space may stand.
                    while (at < data.size() && data[at] != '\n' && data[at] != '\r')
                        ++at;
                } else if (IsBlank(data[at])) {
                    ++at;
                } else {
                    break;
                }
            }
            stream_.Seek(static_cast<int64_t>(at));
            return;
        }
        for (;;) {
            int byte = stream_.ReadByteOrEnd();
            if (byte == kEnd)
                return;
            if (byte == '%') {
                // A comment counts as white space wherever white space may stand.
                while (byte != kEnd && byte != '\n' && byte != '\r')
                    byte = stream_.ReadByteOrEnd();
                continue;
            }
            if (!IsBlank(static_cast<uint8_t>(byte))) {
                StepBack();
                return;
            }
        }
    }

    // The next token. Its text is a view of the stream's own bytes where they stand as the
    // text (in memory, and no escape to decode); otherwise it is built in `text`, which the
    // view then shows.
    TokenView Next(std::string& text)
    {
        SkipSpace();
        TokenView token;
        token.Offset = stream_.Position();
        const int byte = stream_.ReadByteOrEnd();
        if (byte == kEnd) {
            token.Kind = TokenKind::End;
            return token;
        }
        switch (byte) {
        case '/':
            token.Kind = TokenKind::Name;
            token.Text = ReadName(text);
            return token;
        case '(':
            token.Kind = TokenKind::String;
            token.Text = ReadDelimited(text, token.Offset, '(', [this](std::string* kept) { ReadStringBody(kept); });
            return token;
        case '<': {
            const int next = stream_.ReadByteOrEnd();
            if (next == '<') {
                token.Kind = TokenKind::DictOpen;
                return token;
            }
            // At the end of the data nothing was read: stepping back would stand on "<" again.
            if (next != kEnd)
                StepBack();
            token.Kind = TokenKind::HexString;
            token.Text = ReadDelimited(text, token.Offset, '<', [this](std::string* kept) { ReadHexString(kept); });
            return token;
        }
        case '>': {
            const int next = stream_.ReadByteOrEnd();
            if (next == '>') {
                token.Kind = TokenKind::DictClose;
                return token;
            }
            if (next != kEnd)
                StepBack();
            token.Kind = TokenKind::Unexpected;
            token.Text = StrayDelimiter(byte);
            return token;
        }
        case '[': token.Kind = TokenKind::ArrayOpen; return token;
        case ']': token.Kind = TokenKind::ArrayClose; return token;
        case ')':
        case '{':
        case '}':
            token.Kind = TokenKind::Unexpected;
            token.Text = StrayDelimiter(byte);
            return token;
        default:
            StepBack();
            token.Text = ReadRegularRun(text);
            token.Kind = ClassifyRun(token.Text);
            return token;
        }
    }

    void ReadStringBody(std::string* text)
    {
        const auto keep = [text](int byte) {
            if (text)
                Keep(*text, byte);
        };
        int depth = 1;
        for (int byte = stream_.ReadByteOrEnd(); byte != kEnd; byte = stream_.ReadByteOrEnd()) {
            keep(byte);
            if (byte == '(') {
                ++depth;
            } else if (byte == ')') {
                if (--depth == 0)
                    return;
            } else if (byte == '\\') {
                // The escaped byte never opens or closes; digits and line ends need no look-ahead
                // because none of them is a parenthesis or a backslash.
                const int escaped = stream_.ReadByteOrEnd();
                if (escaped == kEnd)
                    return;
                keep(escaped);
            }
        }
    }

private:
    static TokenKind ClassifyRun(std::string_view run)
    {
        if (IsIntegerText(run))
            return TokenKind::Integer;
        if (IsRealText(run))
            return TokenKind::Real;
        return TokenKind::Keyword;
    }

    // The bytes from `from` to the stream's position, at most the longest token kept.
    std::string_view InPlace(int64_t from)
    {
        const std::vector<uint8_t>& data = stream_.Data();
        const auto length = std::min(static_cast<size_t>(stream_.Position() - from), kMaxTokenLength);
        return {reinterpret_cast<const char*>(data.data()) + from, length};
    }

    // In memory: the end of the run of regular bytes at the position, stopping at a "#" too
    // when asked; the stream then stands there.
    size_t RunEnd(bool stopAtMark)
    {
        const std::vector<uint8_t>& data = stream_.Data();
        size_t to = static_cast<size_t>(stream_.Position());
        while (to < data.size() && !IsDelimiter(data[to]) && !(stopAtMark && data[to] == '#'))
            ++to;
        stream_.Seek(static_cast<int64_t>(to));
        return to;
    }

    std::string_view ReadRegularRun(std::string& text)
    {
        if constexpr (std::is_same_v<Stream, MemoryStream>) {
            const int64_t from = stream_.Position();
            RunEnd(false);
            return InPlace(from);
        }
        for (int byte = stream_.ReadByteOrEnd(); byte != kEnd; byte = stream_.ReadByteOrEnd()) {
            if (IsDelimiter(static_cast<uint8_t>(byte))) {
                StepBack();
                break;
            }
            Keep(text, byte);
        }
        return text;
    }

    // A string or hexadecimal string from its opening byte (already read, at `from`): raw
    // bytes, kept in place in memory.
    template <class Body>
    std::string_view ReadDelimited(std::string& text, int64_t from, char open, Body&& body)
    {
        if constexpr (std::is_same_v<Stream, MemoryStream>) {
            body(nullptr);
            return InPlace(from);
        }
        text.push_back(open);
        body(&text);
        return text;
    }

    std::string_view ReadName(std::string& text)
    {
        // Escapes are rare: the run before the first "#" is taken in place, the rest a byte at a time.
        if constexpr (std::is_same_v<Stream, MemoryStream>) {
            const int64_t from = stream_.Position();
            const size_t to = RunEnd(true);
            if (to == stream_.Data().size() || stream_.Data()[to] != '#')
                return InPlace(from);
            text.assign(InPlace(from));
        }
        for (int byte = stream_.ReadByteOrEnd(); byte != kEnd; byte = stream_.ReadByteOrEnd()) {
            if (IsDelimiter(static_cast<uint8_t>(byte))) {
                StepBack();
                break;
            }
            if (byte == '#') {
                // Two hexadecimal digits stand for one byte; anything else is kept as written.
                const int64_t afterMark = stream_.Position();
                const int high = HexValue(stream_.ReadByteOrEnd());
                const int low = high < 0 ? -1 : HexValue(stream_.ReadByteOrEnd());
                if (high >= 0 && low >= 0) {
                    Keep(text, high * 16 + low);
                    continue;
                }
                stream_.Seek(afterMark);
            }
            Keep(text, byte);
        }
        return text;
    }

    void ReadHexString(std::string* text)
    {
        for (int byte = stream_.ReadByteOrEnd(); byte != kEnd; byte = stream_.ReadByteOrEnd()) {
            if (text)
                Keep(*text, byte);
            if (byte == '>')
                return;
        }
    }

    Stream& stream_;
};

// Runs `work` on a Scan of the stream's own class when it is one of the final ones.
template <class Work>
auto ScanWith(MemoryStream* memory, FileStream* file, ByteStream& stream, Work&& work)
{
    if (memory) {
        Scan<MemoryStream> scan(*memory);
        return work(scan);
    }
    if (file) {
        Scan<FileStream> scan(*file);
        return work(scan);
    }
    Scan<ByteStream> scan(stream);
    return work(scan);
}

}  // namespace

Lexer::Lexer(ByteStream& stream) : stream_(stream), memory_(stream.AsMemoryStream()), file_(stream.AsFileStream())
{
}

void Lexer::SkipSpace()
{
    ScanWith(memory_, file_, stream_, [](auto& scan) { scan.SkipSpace(); });
}

TokenView Lexer::NextView()
{
    scratch_.clear();
    return ScanWith(memory_, file_, stream_, [this](auto& scan) { return scan.Next(scratch_); });
}

Token Lexer::Next()
{
    Token token;
    // Built straight into the token's own text where it is not in place.
    const TokenView view = ScanWith(memory_, file_, stream_, [&token](auto& scan) { return scan.Next(token.Text); });
    token.Kind = view.Kind;
    token.Offset = view.Offset;
    if (view.Text.data() != token.Text.data())
        token.Text.assign(view.Text);
    return token;
}

Token Lexer::Peek()
{
    const int64_t position = stream_.Position();
    Token token = Next();
    stream_.Seek(position);
    return token;
}

}  // namespace pdfparavel
