#pragma once

// Reading a saved file the way Firefox does, through Mozilla's pdf.js run by Node.

#include <optional>
#include <string>

namespace pdfparavel::testing {

// pdf.js, installed from npm on first use into the build folder. make deps cannot install
// it, so it is the one optional checker: none when node, npm or the network is missing, and
// the reason is printed on standard error, so that a run shows the checks it left out.
std::optional<std::string> PdfjsFolder();

// One value of pdf.js's reading: a key of the information dictionary as pdf.js reports it
// ("Title", "EncryptFilterName" for an encrypted file, ...) or "viewerTitle", the title the
// viewer shows. An encrypted file is opened with `password`.
std::string PdfjsValue(const std::string& folder, const std::string& path, const std::string& key,
                       const std::string& password = "");

}  // namespace pdfparavel::testing
