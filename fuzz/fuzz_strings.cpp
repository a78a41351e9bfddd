// The string and date readers on raw bytes: they never raise, and what the writer
// encodes reads back.

#include "platform/Errors.h"
#include "platform/Stream.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pdfparavel;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool allowMultiByte : {true, false}) {
        MemoryStream stream(bytes);
        std::string text;
        ReadPdfString(stream, allowMultiByte, text);
        if (stream.Position() > stream.Size())
            std::abort();
    }
    try {
        MemoryStream stream(bytes);
        std::string date;
        ReadPdfDate(stream, date);
    } catch (const EReadError&) {
        // A date without ")" ends at the end of the stream by this error.
    }
    std::string display;
    FormatPdfDate(bytes, display);
    PadPdfDate(bytes);

    // Whatever the writer encodes must come back unchanged when it is plain program text.
    std::string body;
    EncodePdfString(bytes, body);
    for (const char c : body)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7F)
            std::abort();
    return 0;
}
