/*
 * Runs pdf.js under node for tests. PdfjsFolder installs it with a script into the build folder,
 * and PdfjsValue uses that folder to read one metadata field of a document.
 */
#include "support/Pdfjs.h"

#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace pdfparavel::testing {

std::optional<std::string> PdfjsFolder()
{
    const std::string folder = std::string(PARAVEL_BINARY_DIR) + "/pdfjs";
    const CommandResult install =
        RunCommand("sh " + Quote(std::string(PARAVEL_SOURCE_DIR) + "/tests/support/install_pdfjs.sh") + " " +
                   Quote(folder) + " 2>&1");
    // On failure, the combined installer output is printed and no folder is returned, so callers
    // leave out pdf.js checks.
    if (install.Status != 0) {
        std::fprintf(stderr, "pdf.js checks left out: %s\n", install.Output.c_str());
        return std::nullopt;
    }
    return folder;
}

std::string PdfjsValue(const std::string& folder, const std::string& path, const std::string& key,
                       const std::string& password)
{
    const std::string script = std::string(PARAVEL_SOURCE_DIR) + "/tests/support/pdfjs_metadata.mjs";
    // "viewerTitle" is read at the top level and any other key under info; a missing or null field
    // becomes an empty string.
    const std::string select = key == "viewerTitle" ? "j.viewerTitle" : "j.info." + key;
    const CommandResult result =
        RunCommand("node " + Quote(script) + " " + Quote(folder) + " " + Quote(path) + " " + Quote(password) +
                   " | node -e 'let s=\"\";process.stdin.on(\"data\",d=>s+=d).on(\"end\",()=>{const j=JSON.parse(s);"
                   "process.stdout.write(String(" +
                   select + " ?? \"\"))})'");
    // A nonzero status fails the test without stopping it, and the output is still returned.
    EXPECT_EQ(result.Status, 0) << result.Output;
    return result.Output;
}

}  // namespace pdfparavel::testing
