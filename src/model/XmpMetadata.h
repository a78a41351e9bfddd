#pragma once

// The document's XMP metadata: the packet of the catalog's metadata stream, the
// properties that mirror the information dictionary, and edits of them that keep
// everything else in the packet.

#include "model/PDFInfo.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

class TPDFAnalyst;

// The properties that mirror the information dictionary, in the order of XmpFieldNames.
enum class TXmpField {
    Title,         // dc:title, x-default
    Author,        // dc:creator, one Seq item per author
    Subject,       // dc:description, x-default
    Keywords,      // pdf:Keywords
    Creator,       // xmp:CreatorTool
    Producer,      // pdf:Producer
    CreationDate,  // xmp:CreateDate
    ModDate,       // xmp:ModifyDate
    Trapped,       // pdf:Trapped
    MetadataDate,  // xmp:MetadataDate
};
inline constexpr size_t kXmpFieldCount = 10;

// The names show --json gives them: the information dictionary's keys, then MetadataDate.
extern const std::array<std::string_view, kXmpFieldCount> XmpFieldNames;

// Each property's value as text (dates as XMP gives them, ISO 8601); none when absent.
// Authors are joined with "; ".
using TXmpValues = std::array<std::optional<std::string>, kXmpFieldCount>;

// The data of the catalog's metadata stream; none when there is none, or when it
// cannot be read (a filter this reader cannot undo, a length that does not hold).
std::optional<std::string> ReadMetadataPacket(TPDFAnalyst& analyst);

// The conformance a packet claims: PDF/A part and level ("2", "B"), PDF/UA part; each empty
// where it claims none.
struct TXmpConformance {
    std::string PdfaPart;
    std::string PdfaConformance;
    std::string PdfuaPart;
    bool operator==(const TXmpConformance&) const = default;
};
// None when the packet is not XMP.
std::optional<TXmpConformance> ReadXmpConformance(std::string_view packet);

// The mirrored properties of a packet; none when the packet is not XMP.
std::optional<TXmpValues> ReadXmpValues(std::string_view packet);

// Sets each given property (an empty value removes it) and keeps every other one;
// the packet again, with its wrapper; none when the packet is not XMP, or when it
// holds a text in a language besides x-default (the XMP library would lose it).
struct TXmpEdit {
    TXmpField Field;
    std::string Value;  // program text; dates as date texts (20010203040506+09'00')
    // Set for an information entry of the user's own: the edit is of pdfx:<CustomName>, where
    // Acrobat and ExifTool keep such entries, and Field is not used.
    std::string CustomName = {};
};

// True for a custom entry's name that can stand as a pdfx: property (an XML name in ASCII);
// another stays in the information dictionary only.
bool IsXmpCustomName(std::string_view name);
std::optional<std::string> EditXmpPacket(std::string_view packet, const std::vector<TXmpEdit>& edits);

// An empty, valid packet of exactly `length` bytes: the wrapper and an empty description,
// blanks in the padding before the end; none when `length` is too short for one. What an
// old packet becomes when a save blanks it in place.
std::optional<std::string> BlankXmpPacket(size_t length);
// True for a packet BlankXmpPacket made (of any length).
bool IsBlankXmpPacket(std::string_view packet);

// The authors of an Author value: split at ";", blanks around each trimmed, empty parts left out.
std::vector<std::string> SplitAuthors(std::string_view author);

// The fields where the information dictionary and the XMP values say different things
// (an absent value counts as empty; dates compare as instants written the same way).
std::vector<TXmpField> DisagreeingFields(const TPDFDocInfo& info, const TXmpValues& xmp);

}  // namespace pdfparavel
