#pragma once

// Shared helpers of the writer tests.

#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "support/PdfBuilder.h"
#include "support/ReaderCalls.h"
#include "writer/PDFParavel.h"

#include <sys/types.h>
#include <string>
#include <string_view>

namespace pdfparavel::testing {

// A document whose catalog 1 is `catalogBody` (the text between "1 0 obj\n" and
// "\nendobj"), with page tree 2, pages 3.. and, when infoBody is not empty, the
// information object right after the pages. Every object stands on its own lines.
std::string PdfWithCatalog(std::string_view catalogBody, std::string_view infoBody = "<< /Title (Test) >>",
                           int pages = 3);

// Fills the writer from the analyst, as the window and the command line do before
// they apply the user's edits.
void LoadWriter(TPDFParavel& writer, TPDFAnalyst& analyst);

// Saves the analyst's file to `target` with only the title changed.
void SaveWithTitle(TPDFAnalyst& analyst, const std::string& target, const std::string& title);

// Prepares the object buffer as a save does, with `count` as the number of the new catalog minus 1.
void StartUpdate(TPDFParavel& writer, int32_t count);

// qpdf --check must pass (exit 0, or 3 for warnings only when the source had them).
void ExpectQpdfAccepts(const std::string& path, bool allowWarnings = false);
// One field of pdfinfo's report ("Title", "Pages", ...), without the padding.
std::string PdfInfoField(const std::string& path, std::string_view field);

// Holds an open-file-description lock on a file from a child process until destroyed: a write
// lock, or a read lock (another program reading the file) with `readOnly`.
class LockingChild {
public:
    explicit LockingChild(const std::string& path, bool readOnly = false);
    ~LockingChild();
    LockingChild(const LockingChild&) = delete;
    LockingChild& operator=(const LockingChild&) = delete;
    bool Locked() const { return locked_; }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

}  // namespace pdfparavel::testing
