#pragma once

// The text an edit box shows for a document information value.

#include <optional>
#include <string>
#include <string_view>

namespace pdfparavel {

// The bytes of a literal "(...)" or hexadecimal "<...>" PDF string value; none
// for any other value.
std::optional<std::string> PdfStringBytes(std::string_view rawValue);

// What a box shows for a text of the model (program text), and whether that is
// the file's value exactly. A UTF-16 string is shown with its own characters,
// also those CP932 cannot hold, so that an untouched value stays what it was and
// a changed one is checked character by character before the save.
struct TShownText {
    std::string Text;    // UTF-8
    bool Exact = true;   // false when some byte of the value could not be shown
};
// rawValue: the value's bytes as they stood in the file, empty when not known.
TShownText ShowProgramText(std::string_view programText, std::string_view rawValue);

}  // namespace pdfparavel
