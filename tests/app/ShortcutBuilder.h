#pragma once

// Builds Windows shell-link (".lnk") bytes for tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel::testing {

struct ShortcutParts {
    // LinkInfo with a local base path (program text bytes) and suffix; none when empty.
    std::string LocalBasePath{};
    std::string CommonPathSuffix{};
    // The Unicode copies of the LinkInfo paths (UTF-8 here); used when not empty.
    std::string LocalBasePathUnicode{};
    // An item list: a volume item then one file entry item per name (long names
    // in 0xBEEF0004 blocks of this version, 0 for none); none when empty.
    std::string Volume{};
    std::vector<std::string> Names{};
    uint16_t ExtensionVersion = 9;
};

std::string BuildShortcut(const ShortcutParts& parts);

}  // namespace pdfparavel::testing
