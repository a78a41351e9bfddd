// An encrypted file opened with each of a few passwords: the encryption dictionary, the key
// derivation of every revision, authentication as user and owner, the decryption of the
// strings and streams the window reads, and a save, which encrypts its new objects: the
// saved file must open again with the same password and give the new title.

#include "FuzzSupport.h"
#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "model/XmpMetadata.h"
#include "platform/Errors.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace pdfparavel;

bool ReadsCleanly(TPDFAnalyst& analyst, TPDFDocInfo& info)
{
    try {
        PageObjects pages;
        analyst.ListPages(&pages);
        info.LoadFromAnalyst(&analyst, true);
        TPDFDocView view;
        view.LoadFromAnalyst(&analyst);
        ReadMetadataPacket(analyst);
        return true;
    } catch (const EPdfError&) {
        return false;
    }
}

void SaveAndReopen(TPDFAnalyst& analyst, const std::optional<std::string>& password)
{
    const std::string output = fuzz::ScratchFolder() + "/encrypted-out.pdf";
    std::filesystem::remove(output);
    if (!fuzz::SaveWithNewTitle(analyst, output))
        return;
    TPDFAnalyst reopened;
    reopened.SetPassword(password);
    try {
        reopened.Open(output);
    } catch (const EPdfError&) {
        std::abort();
    }
    TPDFDocInfo info;
    if (!ReadsCleanly(reopened, info) || info.Title != "fuzz")
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<std::string> passwords[] = {std::nullopt, "user", "owner"};
    bool saved = false;
    for (const std::optional<std::string>& password : passwords) {
        TPDFAnalyst analyst;
        analyst.SetPassword(password);
        if (!fuzz::OpenBytes(analyst, data, size))
            continue;
        // Opened, but this password does not unlock it: the next one may.
        if (analyst.Encrypted() && !analyst.Security())
            continue;
        TPDFDocInfo info;
        if (!ReadsCleanly(analyst, info) || !analyst.Encrypted())
            return 0;
        if (!saved) {
            SaveAndReopen(analyst, password);
            saved = true;
        }
    }
    return 0;
}
