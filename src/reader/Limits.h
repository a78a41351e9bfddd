#pragma once

// Every bound the reader puts on what a file may make it do, with the reason for each. They lie
// far above anything real files hold; past them a file is refused with a message (or a search
// gives up) instead of making the reader allocate, recurse or work without bound.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pdfparavel {

// --- Offsets and object numbers

// The largest byte offset the ten digits of a cross-reference entry can hold; the writer
// never puts anything past it, so that its output can always be read again.
inline constexpr int64_t kMaxFileOffset = 9'999'999'999;
// PDF 1.x's own limit on indirect objects; the tables never grow beyond it, whatever a file claims.
inline constexpr int32_t kMaxObjectCount = 8'388'608;
// Object numbers up to this many are allowed in any file, however small; beyond it a file
// must hold kMinBytesPerObject bytes per number, so the tables (and a cross-reference stream's
// rows, which a few compressed bytes can make millions of) stay proportional to the file.
inline constexpr int32_t kMinTableLimit = 1 << 20;
// The least an object takes in a file: even packed in a compressed object stream, its number
// and place in the stream's header take more.
inline constexpr int64_t kMinBytesPerObject = 4;
// One past the highest object number the reader accepts in a file of `fileSize` bytes.
inline int64_t ObjectNumberLimit(int64_t fileSize)
{
    return std::min<int64_t>(kMaxObjectCount, std::max<int64_t>(kMinTableLimit, fileSize / kMinBytesPerObject));
}

// --- The file's outer structure

// The most bytes that may stand before "%PDF-" (a mail or HTTP header saved with the file).
inline constexpr int64_t kMaxLeadingBytes = 1024;
// How far from a given offset a section is looked for when it is not exactly there.
inline constexpr int64_t kSectionSearchWindow = 1024;
// A cross-reference entry is 20 bytes, or 19 with a lone line end: a table's count may not
// claim more entries than the rest of the file has room for at this size.
inline constexpr int64_t kMinEntrySize = 19;
// Far longer than any startxref value that fits the ten digits of an offset.
inline constexpr size_t kMaxStartXrefLength = 32;
// The widths of a cross-reference stream's fields: a type byte or two, offsets of up to
// eight bytes, generations and indexes of up to four.
inline constexpr int64_t kMaxFieldWidths[3] = {4, 8, 4};
// A file identifier is two short strings; a longer /ID value is not captured.
inline constexpr size_t kMaxTrailerIdLength = 4096;
// Parses spent on looking for trailers and a catalog when a file is rebuilt by scanning, so
// that a forged file cannot make the search quadratic.
inline constexpr int kMaxTrailerTries = 64;
inline constexpr int kMaxCatalogTries = 4096;

// --- Tokens and objects

// The longest token kept: bytes of a longer run are read but not kept.
inline constexpr size_t kMaxTokenLength = 64 * 1024;
// Brackets open at once in one value, and tokens in one object: past them parsing stops with a
// message naming the object and the offset instead of taking memory or stack without bound.
inline constexpr int kMaxNesting = 256;
inline constexpr size_t kMaxObjectTokens = 100'000;
// The largest object copied into memory (catalogs and information dictionaries are a few kilobytes).
inline constexpr int64_t kMaxObjectCopy = 64 * 1024 * 1024;

// --- Streams

// Decompressed data is never allowed to grow beyond this; a stream that would is refused
// before its bytes are allocated.
inline constexpr size_t kMaxDecodedStream = 256 * 1024 * 1024;
// The largest decompressed object stream read. Writers put a hundred or a few hundred objects
// in each (some kilobytes to a megabyte); a larger one is refused as soon as its data passes
// this, so that a forged one (a few kilobytes that inflate to gigabytes) costs little memory.
inline constexpr size_t kMaxObjectStreamData = 16 * 1024 * 1024;
// Decompressed object streams kept per open file; past this the cache starts again. With the
// stream being decoded, the reader's memory for object streams stays within a few times 16 MB.
inline constexpr size_t kObjectStreamCacheBytes = 16 * 1024 * 1024;
// The longest /Extends chain followed; real files have none or one.
inline constexpr int kMaxExtendsChain = 64;

// --- Pages

// The most references a page tree's /Kids arrays may list in all.
inline constexpr size_t kMaxPageTreeEntries = 1'000'000;
// Page trees and /Parent chains of real files are a few levels deep; this is far above them
// and keeps the recursion well inside the stack.
inline constexpr int kMaxTreeDepth = 1024;
// A media box array is four numbers: text longer than this is no box, and a "[" that never
// closes is not followed through the rest of the file.
inline constexpr size_t kMaxMediaBoxText = 4096;

// --- Passwords

// Passwords of revisions 5 and 6 count at most this many UTF-8 bytes; the rest is cut off.
inline constexpr size_t kMaxUnicodePassword = 127;

}  // namespace pdfparavel
