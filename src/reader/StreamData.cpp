#include "reader/StreamData.h"

#include "platform/ByteClass.h"
#include "platform/Errors.h"
#include "platform/ScopeGuard.h"
#include "reader/Lexer.h"
#include "reader/ReaderMessages.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace pdfparavel {

namespace {

[[noreturn]] void Broken(int32_t objectNumber)
{
    throw EPdfError(message::kCompressedDataBroken, objectNumber);
}

class InflateState {
public:
    InflateState(int32_t objectNumber)
    {
        if (inflateInit(&state_) != Z_OK)
            Broken(objectNumber);
    }
    ~InflateState() { inflateEnd(&state_); }
    InflateState(const InflateState&) = delete;
    InflateState& operator=(const InflateState&) = delete;
    z_stream& State() { return state_; }

private:
    z_stream state_{};
};

int PaethPredictor(int left, int above, int upperLeft)
{
    const int estimate = left + above - upperLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toUpperLeft = std::abs(estimate - upperLeft);
    if (toLeft <= toAbove && toLeft <= toUpperLeft)
        return left;
    if (toAbove <= toUpperLeft)
        return above;
    return upperLeft;
}

int64_t Parameter(const PdfObject& parameters, std::string_view key, int64_t fallback)
{
    const PdfObject* value = parameters.IsDictionary() ? parameters.Get(key) : nullptr;
    return value ? value->IntegerOr(fallback) : fallback;
}

}  // namespace

namespace {

// Whole-buffer inflation, about twice as fast as zlib's streaming: the output must fit the
// room given, so the room grows (up to the limit) and the data is inflated again. None where
// the data is not complete, sound zlib data, or would pass the limit: zlib's streaming
// inflation then gives the verdict (and the exact message) as before.
std::optional<std::vector<uint8_t>> InflateWhole(const std::vector<uint8_t>& compressed, size_t limit)
{
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!decompressor)
        return std::nullopt;
    constexpr size_t kLeastRoom = 16 * 1024;
    size_t room = std::min(std::max(compressed.size() * 8, kLeastRoom), limit);
    std::vector<uint8_t> output;
    for (;;) {
        output.resize(room);
        size_t used = 0;
        size_t written = 0;
        const libdeflate_result result = libdeflate_zlib_decompress_ex(
            decompressor.get(), compressed.data(), compressed.size(), output.data(), room, &used, &written);
        if (result == LIBDEFLATE_SUCCESS) {
            output.resize(written);
            if (output.capacity() > output.size() + output.size() / 4)
                output.shrink_to_fit();
            return output;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room >= limit)
            return std::nullopt;
        room = room > limit / 4 ? limit : room * 4;
    }
}

}  // namespace

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& compressed, size_t limit, int32_t objectNumber)
{
    if (std::optional<std::vector<uint8_t>> whole = InflateWhole(compressed, limit))
        return std::move(*whole);
    InflateState inflater(objectNumber);
    z_stream& state = inflater.State();
    state.next_in = const_cast<Bytef*>(compressed.data());
    state.avail_in = static_cast<uInt>(compressed.size());
    std::vector<uint8_t> output;
    // Room for a typical ratio first, then doubling: a small stream does not get (and
    // zero-fill) a large buffer, a large one is not copied once per step.
    constexpr size_t kLeastRoom = 4 * 1024;
    constexpr size_t kMostFirstRoom = 4 * 1024 * 1024;
    size_t room = std::clamp(compressed.size() * 4, kLeastRoom, kMostFirstRoom);
    for (;;) {
        if (output.size() >= limit)
            throw EPdfError(message::kCompressedDataTooLarge, objectNumber);
        const size_t before = output.size();
        room = std::min(std::max(room, before), limit - before);
        output.resize(before + room);
        state.next_out = output.data() + before;
        state.avail_out = static_cast<uInt>(room);
        const int result = inflate(&state, Z_NO_FLUSH);
        output.resize(before + room - state.avail_out);
        if (result == Z_STREAM_END) {
            // Decoded streams may be kept (the object stream cache counts their size).
            if (output.capacity() > output.size() + output.size() / 4)
                output.shrink_to_fit();
            return output;
        }
        if (result != Z_OK && result != Z_BUF_ERROR)
            Broken(objectNumber);
        // Input used up without the end of the data: it was cut short.
        if (state.avail_in == 0 && state.avail_out != 0)
            Broken(objectNumber);
    }
}

std::vector<uint8_t> Unpredict(std::vector<uint8_t> data, const PdfObject& parameters, int32_t objectNumber)
{
    const int64_t predictor = Parameter(parameters, "Predictor", 1);
    if (predictor == 1)
        return data;
    const int64_t colors = Parameter(parameters, "Colors", 1);
    const int64_t bits = Parameter(parameters, "BitsPerComponent", 8);
    const int64_t columns = Parameter(parameters, "Columns", 1);
    if (colors < 1 || colors > 32 || columns < 1 || columns > (1 << 24) ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        Broken(objectNumber);
    const auto rowBytes = static_cast<size_t>((colors * bits * columns + 7) / 8);
    const auto pixelBytes = static_cast<size_t>(std::max<int64_t>(1, (colors * bits + 7) / 8));
    if (predictor == 2) {
        if (bits != 8)
            Broken(objectNumber);
        for (size_t row = 0; row + rowBytes <= data.size(); row += rowBytes)
            for (size_t i = pixelBytes; i < rowBytes; ++i)
                data[row + i] = static_cast<uint8_t>(data[row + i] + data[row + i - pixelBytes]);
        return data;
    }
    if (predictor < 10 || predictor > 15)
        Broken(objectNumber);
    // PNG: each row starts with its own filter type byte; rows are undone in place in the
    // output, the row above being the one written before (zeros above the first).
    const size_t rows = data.size() / (rowBytes + 1);
    std::vector<uint8_t> output(rows * rowBytes);
    const std::vector<uint8_t> zeros(rowBytes, 0);
    for (size_t row = 0; row < rows; ++row) {
        const uint8_t* in = data.data() + row * (rowBytes + 1) + 1;
        uint8_t* out = output.data() + row * rowBytes;
        const uint8_t* up = row == 0 ? zeros.data() : out - rowBytes;
        switch (in[-1]) {
        case 0: std::copy(in, in + rowBytes, out); break;
        case 1:
            for (size_t i = 0; i < rowBytes; ++i)
                out[i] = static_cast<uint8_t>(in[i] + (i >= pixelBytes ? out[i - pixelBytes] : 0));
            break;
        case 2:
            for (size_t i = 0; i < rowBytes; ++i)
                out[i] = static_cast<uint8_t>(in[i] + up[i]);
            break;
        case 3:
            for (size_t i = 0; i < rowBytes; ++i)
                out[i] = static_cast<uint8_t>(in[i] + ((i >= pixelBytes ? out[i - pixelBytes] : 0) + up[i]) / 2);
            break;
        case 4:
            for (size_t i = 0; i < rowBytes; ++i) {
                const int left = i >= pixelBytes ? out[i - pixelBytes] : 0;
                const int upperLeft = i >= pixelBytes ? up[i - pixelBytes] : 0;
                out[i] = static_cast<uint8_t>(in[i] + PaethPredictor(left, up[i], upperLeft));
            }
            break;
        default: Broken(objectNumber);
        }
    }
    return output;
}

namespace {

std::vector<uint8_t> AsciiHexDecode(const std::vector<uint8_t>& data, int32_t objectNumber)
{
    const std::optional<std::string> bytes =
        HexDigitBytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), false);
    if (!bytes)
        Broken(objectNumber);
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

std::vector<uint8_t> Ascii85Decode(const std::vector<uint8_t>& data, size_t limit, int32_t objectNumber)
{
    std::vector<uint8_t> output;
    const auto append = [&output, limit, objectNumber](uint64_t group, int bytes) {
        if (output.size() + static_cast<size_t>(bytes) > limit)
            throw EPdfError(message::kCompressedDataTooLarge, objectNumber);
        for (int i = 0; i < bytes; ++i)
            output.push_back(static_cast<uint8_t>(group >> (24 - 8 * i)));
    };
    uint64_t group = 0;
    int count = 0;
    for (const uint8_t byte : data) {
        if (byte == '~')
            break;
        if (IsBlank(byte))
            continue;
        // "z" stands for four zero bytes, only where a group would begin.
        if (byte == 'z' && count == 0) {
            append(0, 4);
            continue;
        }
        if (byte < '!' || byte > 'u')
            Broken(objectNumber);
        group = group * 85 + static_cast<uint64_t>(byte - '!');
        if (++count == 5) {
            if (group > 0xFFFFFFFFu)
                Broken(objectNumber);
            append(group, 4);
            group = 0;
            count = 0;
        }
    }
    // A last group of n characters (2 to 4) gives n - 1 bytes, padded with "u" as written.
    if (count == 1)
        Broken(objectNumber);
    if (count > 1) {
        for (int i = count; i < 5; ++i)
            group = group * 85 + 84;
        if (group > 0xFFFFFFFFu)
            Broken(objectNumber);
        append(group, count - 1);
    }
    return output;
}

enum class Filter : uint8_t { Flate, AsciiHex, Ascii85 };

// The stream's filters in the order they are undone, each with its parameters (or none); an
// empty list for a stream without a filter. Raises the unsupported-format error for a filter
// the reader does not undo.
std::vector<std::pair<Filter, const PdfObject*>> FiltersOf(const PdfObject& stream, int32_t objectNumber)
{
    std::vector<std::pair<Filter, const PdfObject*>> filters;
    const PdfObject* entry = stream.Get("Filter");
    if (!entry || entry->Type == PdfObject::Kind::Null)
        return filters;
    const PdfObject* parameters = stream.Get("DecodeParms");
    const bool listed = entry->Type == PdfObject::Kind::Array;
    const size_t count = listed ? entry->Items.size() : 1;
    for (size_t i = 0; i < count; ++i) {
        const PdfObject& name = listed ? entry->Items[i] : *entry;
        const PdfObject* own = parameters;
        if (parameters && parameters->Type == PdfObject::Kind::Array)
            own = i < parameters->Items.size() ? &parameters->Items[i] : nullptr;
        else if (listed && i > 0)
            own = nullptr;
        if (own && own->Type != PdfObject::Kind::Dictionary)
            own = nullptr;
        // The short names are those of inline images; some writers use them for streams too.
        if (name.IsName("FlateDecode") || name.IsName("Fl"))
            filters.emplace_back(Filter::Flate, own);
        else if (name.IsName("ASCIIHexDecode") || name.IsName("AHx"))
            filters.emplace_back(Filter::AsciiHex, own);
        else if (name.IsName("ASCII85Decode") || name.IsName("A85"))
            filters.emplace_back(Filter::Ascii85, own);
        else
            throw EPdfError(message::kUnsupported, objectNumber, stream.Start);
    }
    return filters;
}

}  // namespace

std::vector<uint8_t> DecodeStream(ByteStream& source, const PdfObject& stream, int32_t objectNumber, size_t limit,
                                  const RawDecryption& decrypt)
{
    const std::vector<std::pair<Filter, const PdfObject*>> filters = FiltersOf(stream, objectNumber);
    // Unencrypted data is checked before it is read; decrypted data, which may be a little
    // shorter, once it is plain.
    if (filters.empty() && !decrypt && static_cast<uint64_t>(stream.DataLength) > limit)
        throw EPdfError(message::kCompressedDataTooLarge, objectNumber, stream.DataStart);
    // The encoded bytes are at most the size of the file; whatever is read is bounded by
    // the stream's length, which was checked against the file.
    std::vector<uint8_t> data(static_cast<size_t>(stream.DataLength));
    {
        PositionKeeper keeper(source);
        source.Seek(stream.DataStart);
        source.ReadExact(data.data(), data.size());
    }
    if (decrypt)
        decrypt(data);
    for (const auto& [filter, parameters] : filters) {
        switch (filter) {
        case Filter::Flate:
            data = Inflate(data, limit, objectNumber);
            if (parameters)
                data = Unpredict(std::move(data), *parameters, objectNumber);
            break;
        case Filter::AsciiHex: data = AsciiHexDecode(data, objectNumber); break;
        case Filter::Ascii85: data = Ascii85Decode(data, limit, objectNumber); break;
        }
    }
    if (data.size() > limit)
        throw EPdfError(message::kCompressedDataTooLarge, objectNumber, stream.DataStart);
    return data;
}

}  // namespace pdfparavel
