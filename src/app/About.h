#pragma once

// What the programs say of themselves: their version, the libraries they run on, and the
// window program's command line.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdfparavel {

using LibraryVersion = std::pair<std::string, std::string>;  // name, version

// The version the build gives the programs.
std::string_view ProgramVersion();

// zlib, Exempi and OpenSSL: the versions running where the library can tell
// (zlib, OpenSSL), the version built against otherwise (Exempi).
std::vector<LibraryVersion> LibraryVersions();

// The text of --version: "PROGRAM VERSION", then one line a library.
std::string VersionText(std::string_view program, const std::vector<LibraryVersion>& libraries);

// The window program's --help: files to open and the two informational options.
extern const char* const WindowUsage;

}  // namespace pdfparavel
