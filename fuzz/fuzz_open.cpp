// Opening a file and reading everything the window shows: the structure, the page
// list, the first page's media box, the information and the view settings.

#include "FuzzSupport.h"
#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pdfparavel;
    TPDFAnalyst analyst;
    if (!fuzz::OpenBytes(analyst, data, size))
        return 0;
    try {
        PageObjects pages;
        analyst.ListPages(&pages);
        analyst.FindMediaBoxText(analyst.FirstPageId());
        TPDFDocInfo info;
        info.LoadFromAnalyst(&analyst, true);
        TPDFDocView view;
        view.LoadFromAnalyst(&analyst);
    } catch (const EPdfError&) {
        // A clear refusal is a correct end.
    }
    return 0;
}
