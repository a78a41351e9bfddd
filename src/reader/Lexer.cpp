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

    Token Next()
    {
        SkipSpace();
        Token token;
        token.Offset = stream_.Position();
        const int byte = stream_.ReadByteOrEnd();
        if (byte == kEnd) {
            token.Kind = TokenKind::End;
            return token;
        }
        switch (byte) {
        case '/':
            token.Kind = TokenKind::Name;
            ReadName(token.Text);
            return token;
        case '(':
            token.Kind = TokenKind::String;
            token.Text.push_back('(');
            ReadStringBody(&token.Text);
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
            token.Text.push_back('<');
            ReadHexString(token.Text);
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
            token.Text.push_back('>');
            return token;
        }
        case '[': token.Kind = TokenKind::ArrayOpen; return token;
        case ']': token.Kind = TokenKind::ArrayClose; return token;
        case ')':
        case '{':
        case '}':
            token.Kind = TokenKind::Unexpected;
            token.Text.push_back(static_cast<char>(byte));
            return token;
        default:
            StepBack();
            ReadRegularRun(token.Text);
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

    // In memory a run of regular bytes is found in place and kept in one step.
    bool TakeRunInPlace(std::string& text, bool stopAtMark)
    {
        if constexpr (std::is_same_v<Stream, MemoryStream>) {
            const std::vector<uint8_t>& data = stream_.Data();
            const auto from = static_cast<size_t>(stream_.Position());
            size_t to = from;
            while (to < data.size() && !IsDelimiter(data[to]) && !(stopAtMark && data[to] == '#'))
                ++to;
            const size_t kept = std::min(to - from, kMaxTokenLength - std::min(text.size(), kMaxTokenLength));
            text.append(reinterpret_cast<const char*>(data.data()) + from, kept);
            stream_.Seek(static_cast<int64_t>(to));
            return to == data.size() || data[to] != '#';
        } else {
            (void)text;
            (void)stopAtMark;
            return false;
        }
    }

    void ReadRegularRun(std::string& text)
    {
        if (TakeRunInPlace(text, false))
            return;
        for (int byte = stream_.ReadByteOrEnd(); byte != kEnd; byte = stream_.ReadByteOrEnd()) {
            if (IsDelimiter(static_cast<uint8_t>(byte))) {
                StepBack();
                return;
            }
            Keep(text, byte);
        }
    }

    void ReadName(std::string& text)
    {
        // Escapes are rare: the run before the first "#" is taken in place, the rest a byte at a time.
        if (TakeRunInPlace(text, true))
            return;
        for (int byte = stream_.ReadByteOrEnd(); byte != kEnd; byte = stream_.ReadByteOrEnd()) {
            if (IsDelimiter(static_cast<uint8_t>(byte))) {
                StepBack();
                return;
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
    }

    void ReadHexString(std::string& text)
    {
        for (int byte = stream_.ReadByteOrEnd(); byte != kEnd; byte = stream_.ReadByteOrEnd()) {
            Keep(text, byte);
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

Token Lexer::Next()
{
    return ScanWith(memory_, file_, stream_, [](auto& scan) { return scan.Next(); });
}

Token Lexer::Peek()
{
    const int64_t position = stream_.Position();
    Token token = Next();
    stream_.Seek(position);
    return token;
}

void ReadLiteralStringBody(ByteStream& stream, std::string* text)
{
    ScanWith(stream.AsMemoryStream(), stream.AsFileStream(), stream, [text](auto& scan) { scan.ReadStringBody(text); });
}

}  // namespace pdfparavel
