/*
 * Checks the ByteStream contract on memory and file streams alike, then the file stream alone. It
 * covers the file stream's read buffer across boundaries and after seeks, writes seen by later
 * reads and kept after reopening, and which open modes raise which errors or exclude each other.
 */
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pdfparavel {
namespace {

using testing::TempDir;

// The same contract must hold for both kinds of stream.
class StreamContract : public ::testing::TestWithParam<bool> {
protected:
    std::unique_ptr<ByteStream> Make(const std::string& bytes)
    {
        // false selects the in-memory stream and true a file written to the fixture's temporary
        // folder.
        if (!GetParam())
            return std::make_unique<MemoryStream>(bytes);
        return std::make_unique<FileStream>(dir_.Write("s.bin", bytes), FileStream::Mode::ReadShared);
    }
    TempDir dir_;
};

TEST_P(StreamContract, StrictReadRaisesAtEndPlainReadReportsCount)
{
    auto stream = Make("ab");
    EXPECT_EQ(stream->ReadByte(), 'a');
    char buffer[4] = {};
    // Read returns how many bytes it got, here 1 of the 4 asked for, and 0 at the end, where only
    // ReadByte raises.
    EXPECT_EQ(stream->Read(buffer, 4), 1u);
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_EQ(stream->Read(buffer, 4), 0u);
    EXPECT_EQ(stream->ReadByteOrEnd(), -1);
    EXPECT_THROW(stream->ReadByte(), EReadError);
    EXPECT_EQ(stream->Position(), 2);
}

TEST_P(StreamContract, SeekBeyondEndReadsNothingAndNegativeRaises)
{
    auto stream = Make("abc");
    // Seeking past the end is allowed and only makes the next read find the end.
    stream->Seek(10);
    EXPECT_EQ(stream->ReadByteOrEnd(), -1);
    EXPECT_THROW(stream->Seek(-1), EReadError);
    stream->Seek(1);
    stream->Skip(1);
    EXPECT_EQ(stream->ReadByte(), 'c');
    EXPECT_EQ(stream->Size(), 3);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, StreamContract, ::testing::Values(false, true));

TEST(FileStream, ReadsAcrossBufferBoundaries)
{
    TempDir dir;
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    FileStream stream(dir.Write("big.bin", bytes), FileStream::Mode::ReadShared);
    // After a jump the buffer is refilled with little and grows while reading goes on in order:
    // reads across its first ends, and jumps just inside or past what it holds.
    const std::pair<int64_t, size_t> reads[] = {
        {65530, 20}, {100000, 30000}, {100000 + 4095, 2}, {100000 + 4096, 1}, {99999, 3}, {0, 200000}, {4000, 200},
    };
    // 65530+20 crosses 65536. After the jump to 100000, the reads at +4095 and +4096 fall on both
    // sides of a point 4096 bytes in, and 99999 jumps back one byte before that jump.
    for (const auto& [offset, length] : reads) {
        SCOPED_TRACE(offset);
        stream.Seek(offset);
        std::string got(length, '\0');
        stream.ReadExact(got.data(), got.size());
        EXPECT_EQ(got, bytes.substr(static_cast<size_t>(offset), length));
    }
    stream.Seek(199999);
    EXPECT_EQ(stream.ReadByte(), static_cast<uint8_t>(bytes[199999]));
    EXPECT_THROW(stream.ReadByte(), EReadError);
}

// One-byte reads come from the buffer: they must agree with the general read across buffer
// ends, after seeks back and forth, and see bytes written a moment before.
TEST(FileStream, ByteReadsAgreeWithTheFileEverywhere)
{
    TempDir dir;
    std::string bytes(140000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + 1);
    FileStream stream(dir.Write("big.bin", bytes), FileStream::Mode::ReadWrite);
    std::string got;
    // Reads the whole file one byte at a time, which must pass every buffer refill and stop
    // exactly at 140000.
    for (int byte = stream.ReadByteOrEnd(); byte >= 0; byte = stream.ReadByteOrEnd())
        got.push_back(static_cast<char>(byte));
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(stream.Position(), 140000);
    stream.Seek(65535);
    EXPECT_EQ(stream.ReadByte(), static_cast<uint8_t>(bytes[65535]));
    EXPECT_EQ(stream.ReadByte(), static_cast<uint8_t>(bytes[65536]));
    stream.Seek(3);
    stream.WriteText("X");
    // The write at 3 moved the position to 4; reading on returns the file's byte there, and
    // seeking back returns the written X, so buffered bytes do not hide the write.
    EXPECT_EQ(stream.ReadByte(), static_cast<uint8_t>(bytes[4]));
    stream.Seek(3);
    EXPECT_EQ(stream.ReadByte(), 'X');
    stream.SetSize(4);
    EXPECT_EQ(stream.ReadByteOrEnd(), -1);
    EXPECT_THROW(stream.ReadByte(), EReadError);
    EXPECT_EQ(stream.Position(), 4);
}

TEST(FileStream, WritesAreVisibleToReadsAndSurviveReopen)
{
    TempDir dir;
    const std::string path = dir.File("out.bin");
    {
        FileStream stream(path, FileStream::Mode::CreateNew);
        stream.WriteText("hello world");
        stream.Seek(6);
        stream.WriteText("WORLD");
        stream.Seek(0);
        std::string got(11, '\0');
        stream.ReadExact(got.data(), got.size());
        EXPECT_EQ(got, "hello WORLD");
        stream.SetSize(5);
        EXPECT_EQ(stream.Size(), 5);
        // After truncation to "hello", appending at the new size gives "hello!" and a newline,
        // checked once the stream is closed and the file is read again.
        stream.Seek(stream.Size());
        stream.WriteText("!\n");
        stream.Sync();
    }
    EXPECT_EQ(testing::ReadFileBytes(path), "hello!\n");
}

TEST(FileStream, RefusesMissingFilesFoldersAndExistingTargets)
{
    TempDir dir;
    EXPECT_THROW(FileStream(dir.File("missing.pdf"), FileStream::Mode::ReadShared), EFileOpenError);
    EXPECT_THROW(FileStream(dir.Path(), FileStream::Mode::ReadShared), EFileOpenError);
    const std::string existing = dir.Write("x.pdf", "x");
    // Creating over an existing file raises the create error, not the open error raised for a
    // missing path or a folder.
    EXPECT_THROW(FileStream(existing, FileStream::Mode::CreateNew), EFileCreateError);
}

TEST(FileStream, ReadersShareButHoldWritersOff)
{
    TempDir dir;
    const std::string path = dir.Write("x.pdf", "x");
    FileStream first(path, FileStream::Mode::ReadShared);
    EXPECT_NO_THROW(FileStream(path, FileStream::Mode::ReadShared));
    // A shared reader holds off a writer, which fails with the create error, while a second reader
    // still opens.
    EXPECT_THROW(FileStream(path, FileStream::Mode::ReadWrite), EFileCreateError);
}

}  // namespace
}  // namespace pdfparavel
