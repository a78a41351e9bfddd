// The input as a --from-json file, applied to a small document in a dry run: the JSON
// reader, the property application and the change list. Only a clear refusal or a result
// may come out.

#include "FuzzSupport.h"
#include "Set.h"
#include "support/PdfBuilder.h"

#include <fstream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pdfparavel;
    const std::string& folder = fuzz::ScratchFolder();
    static const std::string document = [&folder] {
        const std::string path = folder + "/target.pdf";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << testing::MinimalPdf("<< /Title (Old) /Author (A) >>", "/PageMode /UseOutlines", 3);
        return path;
    }();
    const std::string json = folder + "/properties.json";
    std::ofstream(json, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::ostringstream out;
    std::ostringstream err;
    cli::Set({document, "--from-json", json, "--dry-run", "--json"}, out, err);
    return 0;
}
