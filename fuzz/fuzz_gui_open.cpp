// The window's open path without a window: every file ends in one of the window's
// messages or its values in the controls, and the window stays usable.

#include "FuzzSupport.h"
#include "app/MainFormLogic.h"
#include "platform/Errors.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace pdfparavel;

class QuietShell final : public TDesktoplessShellServices {
public:
    // An encrypted file's message names its own cause; every other one is a fixed message.
    void ShowError(std::string_view text) override
    {
        if (text.empty())
            std::abort();
        FixedMessage = text == message::kDamaged || text == message::kReadFailed;
    }
    bool FixedMessage = true;
    bool ConfirmWarning(std::string_view) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::ScratchFolder() + "/open.pdf";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    QuietShell shell;
    TMainFormLogic form(shell);
    form.FormCreate();
    form.FormShow();
    try {
        const TOpenOutcome outcome = form.OpenDocument(path);
        if ((outcome == TOpenOutcome::Shown) != form.State().Button3Enabled)
            std::abort();
        if (!shell.FixedMessage && outcome != TOpenOutcome::Encrypted)
            std::abort();
    } catch (const EPdfError&) {
        // The window's top-level report shows such an error; the window goes on.
    }
    // Usable afterwards: a second open of a missing file changes nothing and raises nothing.
    form.OpenDocument(fuzz::ScratchFolder() + "/missing.pdf");
    return 0;
}
