// The revisions of a file and the values earlier revisions still hold: revisions --json,
// show --history and the file as it stood at the end of each revision.

#include "FuzzSupport.h"
#include "Revisions.h"
#include "Show.h"

#include <fstream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pdfparavel;
    const std::string path = fuzz::ScratchFolder() + "/revisions.pdf";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::ostringstream out;
    std::ostringstream err;
    cli::RunRevisions({path, "--json"}, out, err);
    cli::ShowOptions options;
    options.Json = true;
    options.History = true;
    cli::ShowFiles({path}, options, out, err);
    const std::string earlier = fuzz::ScratchFolder() + "/earlier.pdf";
    cli::RunRevert({path, "--to", "1", "-o", earlier}, out, err);
    return 0;
}
