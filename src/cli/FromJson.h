#pragma once

// Document properties given back to set: the "info" and "view" objects that show --json
// prints, from a JSON file or from another PDF file.

#include "Json.h"

#include <string>
#include <vector>

namespace pdfparavel {
class TMainFormLogic;
}

namespace pdfparavel::cli {

class PropertySource {
public:
    // A JSON file: one object, or JSON Lines with one object per file (matched by "file").
    // Raises EPdfError when it cannot be read or is no such JSON.
    static PropertySource FromJsonFile(const std::string& path);
    // Every document property of another PDF file. Raises EPdfError.
    static PropertySource FromPdf(const std::string& path);

    // The properties for a target file: the only object, or the one whose "file" is
    // the target's path. Null when there is none for it.
    const Json* For(const std::string& target) const;

private:
    std::vector<Json> objects_;
};

// Puts each field present into the window's controls, through the window's own mappings.
// Raises EPdfError for a value of the wrong kind.
void ApplyProperties(TMainFormLogic& form, const Json& properties);

}  // namespace pdfparavel::cli
