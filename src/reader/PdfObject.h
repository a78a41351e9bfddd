#pragma once

// The values of a PDF file as the object parser builds them, and the parser itself.

#include "reader/Lexer.h"
#include "reader/Limits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdfparavel {

// A dictionary entry. A named type rather than std::pair: a pair of an incomplete type
// inside the type itself is not accepted by every standard library.
struct PdfEntry;

struct PdfObject {
    enum class Kind : uint8_t { Null, Boolean, Integer, Real, String, Name, Array, Dictionary, Reference, Stream };

    Kind Type = Kind::Null;
    bool Boolean = false;
    // Integer value; the object number of a reference.
    int64_t Integer = 0;
    // The generation of a reference, or of the indirect object a parse read.
    int32_t Generation = 0;
    // Real: as written; String: the raw bytes with their delimiters; Name: decoded, without "/".
    std::string Text;
    std::vector<PdfObject> Items;   // array
    std::vector<PdfEntry> Entries;  // dictionary and stream, file order
    // Where the value's bytes start and end in the parsed data.
    int64_t Start = -1;
    int64_t End = -1;
    // Stream: where its data starts and how long it is.
    int64_t DataStart = -1;
    int64_t DataLength = 0;

    bool IsDictionary() const { return Type == Kind::Dictionary || Type == Kind::Stream; }
    bool IsName(std::string_view name) const { return Type == Kind::Name && Text == name; }
    // The last entry of that key (a reader takes the last one), or null.
    const PdfObject* Get(std::string_view key) const;
    // A direct integer, or the fallback.
    int64_t IntegerOr(int64_t fallback) const { return Type == Kind::Integer ? Integer : fallback; }
};

struct PdfEntry {
    PdfEntry(std::string key, PdfObject value, int64_t keyStart = -1)
        : first(std::move(key)), second(std::move(value)), KeyStart(keyStart)
    {
    }
    std::string first;
    PdfObject second;
    // Where the key's "/" stands in the parsed data: key and value are the bytes from here to second.End.
    int64_t KeyStart = -1;
};

// A stream's /Length given as a reference is looked up through the store; the parser itself
// never reads other objects.
using LengthResolver = std::function<int64_t(int32_t objectNumber)>;

class ObjectParser {
public:
    // `objectNumber` names the object in error messages (-1 when unknown).
    ObjectParser(ByteStream& stream, int32_t objectNumber) : lexer_(stream), objectNumber_(objectNumber) {}

    // One value. Raises EPdfError naming object and offset when the bytes hold none.
    PdfObject ParseValue();
    // "N G obj", the value and, for a dictionary followed by "stream", the data range.
    // The object's number must be `objectNumber` when that is not -1. The "endobj" is not required.
    PdfObject ParseIndirect(const LengthResolver& resolveLength = {});

    Lexer& Tokens() { return lexer_; }

private:
    [[noreturn]] void Refuse(int64_t offset) const;
    void ReadStreamData(PdfObject& object, const LengthResolver& resolveLength);
    bool ReadReferenceTail(PdfObject& object);

    Lexer lexer_;
    int32_t objectNumber_;
};

}  // namespace pdfparavel
