// An XMP packet as the catalog's metadata stream gives it: read the mirrored values, edit
// them as a save does, and read the edited packet back. An edit the editor accepts must be
// what the edited packet says.

#include "model/XmpMetadata.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pdfparavel;
    const std::string_view packet(reinterpret_cast<const char*>(data), size);
    ReadXmpValues(packet);
    const std::vector<TXmpEdit> edits = {
        {TXmpField::Title, "fuzz タイトル"},
        {TXmpField::Author, "A; B"},
        {TXmpField::Keywords, ""},
        {TXmpField::ModDate, "20261213203452+09'00'"},
    };
    const std::optional<std::string> edited = EditXmpPacket(packet, edits);
    if (!edited)
        return 0;
    const std::optional<TXmpValues> values = ReadXmpValues(*edited);
    if (!values || values->at(static_cast<size_t>(TXmpField::Title)) != "fuzz タイトル" ||
        values->at(static_cast<size_t>(TXmpField::Author)) != "A; B" ||
        values->at(static_cast<size_t>(TXmpField::Keywords)).has_value())
        std::abort();
    return 0;
}
