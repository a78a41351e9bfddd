/*
 * Gives the fuzz targets their common steps: input bytes are opened from memory, and a refusal by
 * the reader becomes false; a title-only save runs as the window runs it, and a refused save that
 * still left its output behind aborts the process; one temporary folder per process is made on
 * first request and removed when the process exits.
 */
#include "FuzzSupport.h"

#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "writer/PDFParavel.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace pdfparavel::fuzz {

bool OpenBytes(TPDFAnalyst& analyst, const uint8_t* data, size_t size)
{
    try {
        analyst.OpenStream(std::make_unique<MemoryStream>(std::vector<uint8_t>(data, data + size)), "fuzz.pdf");
        return true;
    } catch (const EPdfError&) {
        return false;
    }
}

bool SaveWithNewTitle(TPDFAnalyst& analyst, const std::string& output)
{
    TPDFParavel maker;
    try {
        // A catalog that opened but cannot be read again is a damaged file, refused like the window does.
        maker.DocInfo.LoadFromAnalyst(&analyst, true);
        maker.DocView.LoadFromAnalyst(&analyst);
        maker.DocInfo.Title = "fuzz";
        maker.Changes = TPDFChangeSet::Nothing();
        maker.Changes.Title = true;
        maker.Save(analyst, output);
        return true;
    } catch (const EParavelError&) {
        if (std::filesystem::exists(output))
            std::abort();
        return false;
    }
}

namespace {

struct Scratch {
    std::string Path;
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "paravel-fuzz-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so after success the pattern is the
        // created folder's path; without a folder no target can run, hence the abort.
        if (!mkdtemp(pattern.data()))
            std::abort();
        Path = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

}  // namespace

const std::string& ScratchFolder()
{
    static const Scratch scratch;
    return scratch.Path;
}

}  // namespace pdfparavel::fuzz
