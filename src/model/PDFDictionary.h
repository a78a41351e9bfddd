#pragma once

// Walks the top level of a dictionary and gives each entry's key and the exact
// bytes of its value, so that a value never spills into the next entry and the
// writer can keep untouched values as they were. Plain reads only: the walk ends
// quietly at the end of the stream and never reads before the position it was given.

#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

// One entry of a dictionary as it stood in the file: the key with its "/", and the
// exact bytes of its value (blanks before the value not included).
struct TPDFRawEntry {
    std::string Key;
    std::string Value;
    bool operator==(const TPDFRawEntry&) const = default;
};

class TPDFAnalyst;

// Skips blanks and comment lines; the next byte, left in the stream, or -1 at the end.
int PeekSignificant(ByteStream& stream);

// Steps over one value at the stream position: a string, a name, a number, a keyword,
// or a whole array or dictionary however deeply nested. False when "endobj" or the
// end of the stream came before the value was complete.
bool SkipValue(ByteStream& stream);

// With the stream at an object's value: the entries of the dictionary there, none
// when the value is not a dictionary.
std::vector<TPDFRawEntry> ReadDictionary(ByteStream& stream);
// With the stream just inside "<<": the entries up to the closing ">>". An entry
// whose value is missing or unfinished is left out. `closed` tells whether the ">>" came.
std::vector<TPDFRawEntry> ReadDictionaryBody(ByteStream& stream, bool* closed = nullptr);

// The dictionary of object `id` read in place from the analyst's stream (no copy of the
// object, whatever its size). `whole` is true only when the object is a dictionary read
// to its closing ">>" and followed by its "endobj" or, for a stream, "stream" (`isStream`).
std::vector<TPDFRawEntry> ReadObjectDictionary(TPDFAnalyst& analyst, int32_t id, bool& whole, bool* isStream = nullptr);

// True when object `id` with these entries is part of the document's structure (the
// catalog, a page-tree node, a page) and so never an information dictionary, whatever
// a trailer's /Info says.
bool IsDocumentStructure(const TPDFAnalyst& analyst, int32_t id, const std::vector<TPDFRawEntry>& entries);

// The next element of an array as its exact bytes; empty at the closing "]" (which
// stays in the stream), at "endobj" and at the end of the stream.
std::string ReadArrayElement(ByteStream& stream);

// The object number of an indirect reference "N G R", or none for any other value.
std::optional<int32_t> ReferenceTarget(std::string_view value);

// Raises the general error when there is no analyst or its analysis failed.
void CheckAnalyst(const TPDFAnalyst* analyst);

// A copy of object `id` positioned at its value (after the header); none when the
// number is not valid or the object cannot be read.
std::unique_ptr<MemoryStream> OpenObjectValue(TPDFAnalyst& analyst, int32_t id);

// A stream at the value itself, or at the referenced object's value for "N G R"
// (one level only); none when a reference cannot be followed.
std::unique_ptr<MemoryStream> ResolveValue(TPDFAnalyst& analyst, const std::string& value);

}  // namespace pdfparavel
