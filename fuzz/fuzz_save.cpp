// Open, save with a new title, reopen the output. An input that opened cleanly must
// give an output that opens cleanly too; with PARAVEL_FUZZ_QPDF set, an output that
// qpdf --check rejects while it accepted the input is a finding as well.

#include "FuzzSupport.h"
#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "platform/Errors.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace pdfparavel;

bool ReadsCleanly(TPDFAnalyst& analyst)
{
    try {
        PageObjects pages;
        analyst.ListPages(&pages);
        TPDFDocInfo info;
        info.LoadFromAnalyst(&analyst, true);
        TPDFDocView view;
        view.LoadFromAnalyst(&analyst);
        return !analyst.Encrypted();
    } catch (const EPdfError&) {
        return false;
    }
}

// qpdf's verdict: 0 clean, 3 warnings, 2 errors.
int QpdfCheck(const std::string& path)
{
    const std::string command = "qpdf --check '" + path + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = fuzz::ScratchFolder();
    const std::string input = folder + "/in.pdf";
    const std::string output = folder + "/out.pdf";
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::remove(output);
    {
        TPDFAnalyst analyst;
        try {
            analyst.Open(input);
        } catch (const EPdfError&) {
            return 0;
        }
        if (!ReadsCleanly(analyst))
            return 0;
        if (!fuzz::SaveWithNewTitle(analyst, output))
            return 0;
    }
    TPDFAnalyst reopened;
    try {
        reopened.Open(output);
    } catch (const EPdfError&) {
        std::abort();
    }
    if (!ReadsCleanly(reopened))
        std::abort();
    TPDFDocInfo info;
    info.LoadFromAnalyst(&reopened, true);
    if (info.Title != "fuzz")
        std::abort();
    if (std::getenv("PARAVEL_FUZZ_QPDF") && QpdfCheck(input) != 2 && QpdfCheck(output) == 2)
        std::abort();
    return 0;
}
