/*
 * Tests stream decoding. Each case builds a one-object file in memory, parses it as an indirect
 * stream and runs DecodeStream with a 1024-byte limit. It then expects either the decoded bytes or
 * an EPdfError whose detail begins with the case's message. Filter names appear in full and
 * abbreviated, alone and in arrays, and a chain is undone in the order listed. Further tests check
 * that base-85 output is bounded while zero groups expand, and that Inflate grows its output and
 * refuses oversized, cut or corrupt data.
 */
#include "reader/StreamData.h"

#include "platform/Errors.h"
#include "reader/PdfObject.h"
#include "reader/ReaderMessages.h"
#include "support/PdfBuilder.h"
#include "text/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace pdfparavel {
namespace {

struct DecodeCase {
    const char* name;
    std::string dictionary;  // entries besides /Length
    std::string data;
    std::string expected;  // the decoded bytes, or the message of the refusal
    // When set, expected is matched as the start of the error's detail, not as decoded data.
    bool refused;
};

// The length 13 is given so that the string keeps the zero bytes inside the data instead of
// stopping at the first one.
const std::string kHelloFlate = std::string("\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15", 13);

// Traces: a lone last hexadecimal digit 7 is read as 70 and gives the final p. Base-85 "z" gives
// four zero bytes, blanks are skipped, and the three-character group "@:B" gives two bytes. A
// final group of one character cannot make a byte. Five u's give 85^5 - 1, beyond 2^32 - 1. The
// character { lies outside ! to u.
const DecodeCase kDecodeCases[] = {
    {"no filter", "", "plain", "plain", false},
    {"flate", "/Filter /FlateDecode", kHelloFlate, "hello", false},
    {"flate in an array of one", "/Filter [/FlateDecode] /DecodeParms [null]", kHelloFlate, "hello", false},
    {"hexadecimal with blanks and an odd digit", "/Filter /ASCIIHexDecode", "68 65\n6C6c6F 7>", "hellop", false},
    {"hexadecimal without its end mark", "/Filter /AHx", "6869", "hi", false},
    {"hexadecimal with a stray byte", "/Filter /ASCIIHexDecode", "68g9>", message::kCompressedDataBroken, true},
    {"base-85", "/Filter /ASCII85Decode", "9jqo^Bla~>", "Man is", false},
    {"base-85 zero group and blanks", "/Filter /A85", "z @:\nB~>", std::string("\0\0\0\0ab", 6), false},
    {"base-85 single last character", "/Filter /ASCII85Decode", "9jqo^B~>", message::kCompressedDataBroken, true},
    {"base-85 group beyond four bytes", "/Filter /ASCII85Decode", "uuuuu~>", message::kCompressedDataBroken, true},
    {"base-85 byte outside its alphabet", "/Filter /ASCII85Decode", "9jqo{~>", message::kCompressedDataBroken, true},
    {"chain: base-85 then flate", "/Filter [/ASCII85Decode /FlateDecode]", "GaurJc,n'4!!XtU'`~>", "hello", false},
    {"chain: hexadecimal then flate", "/Filter [/AHx /Fl]", "789ccb48cdc9c90700062c0215>", "hello", false},
    {"a filter not undone", "/Filter /LZWDecode", "x", message::kUnsupported, true},
    {"a filter not undone in a chain", "/Filter [/ASCIIHexDecode /RunLengthDecode]", "00>", message::kUnsupported,
     true},
};

// An empty fixture class, needed only so that TEST_P can take a DecodeCase parameter.
class DecodeStreamTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeStreamTest, UndoesEachFilterInTurn)
{
    const DecodeCase& row = GetParam();
    MemoryStream file("1 0 obj\n<< " + row.dictionary + " /Length " + std::to_string(row.data.size()) +
                      " >>\nstream\n" + row.data + "\nendstream\nendobj\n");
    const PdfObject stream = ObjectParser(file, 1).ParseIndirect();
    ASSERT_EQ(stream.Type, PdfObject::Kind::Stream);
    try {
        const std::vector<uint8_t> data = DecodeStream(file, stream, 1, 1024);
        EXPECT_FALSE(row.refused);
        EXPECT_EQ(std::string(data.begin(), data.end()), row.expected);
    } catch (const EPdfError& error) {
        EXPECT_TRUE(row.refused) << error.what();
        // Only the start of the detail is compared, so a refusal may add more after the message.
        EXPECT_EQ(error.Detail().substr(0, row.expected.size()), row.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, DecodeStreamTest, ::testing::ValuesIn(kDecodeCases), testing::CaseName<DecodeCase>);

// Four zero bytes a character: the base-85 output is bounded while it is made.
TEST(DecodeStreamLimits, ZeroGroupsBeyondTheLimitAreRefused)
{
    // Each of the 600 z characters gives four zero bytes, 2400 in all, so a limit of 2400 passes
    // and 2399 is refused.
    const std::string data(600, 'z');
    MemoryStream file("1 0 obj\n<< /Filter /ASCII85Decode /Length 600 >>\nstream\n" + data + "\nendstream\nendobj\n");
    const PdfObject stream = ObjectParser(file, 1).ParseIndirect();
    EXPECT_EQ(DecodeStream(file, stream, 1, 2400).size(), 2400u);
    try {
        DecodeStream(file, stream, 1, 2399);
        ADD_FAILURE() << "not refused";
    } catch (const EPdfError& error) {
        EXPECT_EQ(error.Detail().substr(0, std::string(message::kCompressedDataTooLarge).size()),
                  message::kCompressedDataTooLarge);
    }
}

std::vector<uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Highly compressible data needs the output room to grow several times; data that passes
// the limit, data cut short and data with a wrong checksum are refused, whichever inflater
// gives the verdict.
TEST(InflateTest, GrowsToTheOutputAndRefusesWhatIsNotSoundOrTooLarge)
{
    // Three mebibytes and seven zero bytes pack to under 8 KiB, so the output must grow many times
    // from what the input size suggests.
    const std::string zeros(3 * 1024 * 1024 + 7, '\0');
    const std::string packed = testing::Deflate(zeros);
    ASSERT_LT(packed.size(), 8 * 1024u);
    EXPECT_EQ(Inflate(Bytes(packed), zeros.size(), 1), Bytes(zeros));
    // Bytes after the end of the zlib stream are ignored.
    EXPECT_EQ(Inflate(Bytes(packed + "trailing bytes"), zeros.size(), 1), Bytes(zeros));

    struct Refusal {
        const char* name;
        std::string data;
        size_t limit;
        const char* message;
    };
    std::string badChecksum = packed;
    // Flipping the low bit of the last byte alters the Adler-32 checksum that ends a zlib stream,
    // while the deflated data stays whole.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    // A limit one byte under the true size must be refused for size, while the cut, corrupted and
    // non-zlib inputs must be refused as broken.
    const Refusal refusals[] = {
        {"one byte beyond the limit", packed, zeros.size() - 1, message::kCompressedDataTooLarge},
        {"cut short", packed.substr(0, packed.size() / 2), zeros.size(), message::kCompressedDataBroken},
        {"wrong checksum", badChecksum, zeros.size(), message::kCompressedDataBroken},
        {"no zlib data", "plain text", 100, message::kCompressedDataBroken},
    };
    for (const Refusal& row : refusals) {
        SCOPED_TRACE(row.name);
        try {
            Inflate(Bytes(row.data), row.limit, 7);
            ADD_FAILURE() << "not refused";
        } catch (const EPdfError& error) {
            EXPECT_EQ(error.Detail().substr(0, std::string(row.message).size()), row.message);
        }
    }
}

}  // namespace
}  // namespace pdfparavel
