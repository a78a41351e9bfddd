/*
 * Helpers shared by the writer tests. They build small documents with a chosen catalog and
 * information object, load a writer from an analyst, and prepare a title-only save or an update
 * buffer. Wrappers run the qpdf and pdfinfo command-line tools on written files. LockingChild
 * forks a process that holds a lock on a file: its constructor returns once the child reports
 * whether it got the lock, and its destructor releases the child and reaps it.
 */
#include "WriterTesting.h"

#include "model/PDFInfo.h"
#include "model/PDFView.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

namespace pdfparavel::testing {

std::string PdfWithCatalog(std::string_view catalogBody, std::string_view infoBody, int pages)
{
    std::string kids;
    std::string pageObjects;
    for (int i = 0; i < pages; ++i) {
        const std::string number = std::to_string(3 + i);
        kids += (i ? " " : "") + number + " 0 R";
        pageObjects += "{{obj " + number + " 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n";
    }
    const std::string infoNumber = std::to_string(3 + pages);
    std::string text = "%PDF-1.4\n{{obj 1 0}}\n" + std::string(catalogBody) + "\nendobj\n";
    text += "{{obj 2 0}}\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>\nendobj\n";
    text += pageObjects;
    // Pages are numbered from 3. For example, 3 pages give kids "3 0 R 4 0 R 5 0 R", information
    // object 6 and /Size 7, or /Size 6 when there is no information object.
    std::string trailer = "/Size " + std::to_string(3 + pages + (infoBody.empty() ? 0 : 1)) + " /Root 1 0 R";
    if (!infoBody.empty()) {
        text += "{{obj " + infoNumber + " 0}}\n" + std::string(infoBody) + "\nendobj\n";
        trailer += " /Info " + infoNumber + " 0 R";
    }
    text += "{{xref}}trailer\n<< " + trailer + " >>\n{{startxref}}\n%%EOF\n";
    return PdfTemplate::Build(text);
}

void LoadWriter(TPDFParavel& writer, TPDFAnalyst& analyst)
{
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    TPDFDocView view;
    view.LoadFromAnalyst(&analyst);
    writer.DocInfo.Assign(info);
    writer.DocView.Assign(view);
}

void SaveWithTitle(TPDFAnalyst& analyst, const std::string& target, const std::string& title)
{
    TPDFParavel writer;
    LoadWriter(writer, analyst);
    // Starting from no changes and flagging only the title leaves the title as the only change
    // marked for Save.
    writer.Changes = TPDFChangeSet::Nothing();
    writer.Changes.Title = true;
    writer.DocInfo.Title = title;
    writer.Save(analyst, target);
}

void StartUpdate(TPDFParavel& writer, int32_t count)
{
    // For example, count 19 leaves slots 0 to 18 below Count, and the new catalog, object 20,
    // takes slot 19.
    writer.MemManager = std::make_unique<TPDFObjMemManager>(count + 1, 1000);
    writer.MemManager->Count = count;
    writer.MemManager->Grow();
}

void ExpectQpdfAccepts(const std::string& path, bool allowWarnings)
{
    ASSERT_TRUE(ToolAvailable("qpdf")) << "qpdf is needed to check the written files";
    const CommandResult result = RunCommand("qpdf --check '" + path + "' 2>&1");
    // qpdf exits with 3 when it found only warnings, and that status passes only when the caller
    // allows it.
    if (allowWarnings && result.Status == 3)
        return;
    EXPECT_EQ(result.Status, 0) << result.Output;
}

std::string PdfInfoField(const std::string& path, std::string_view field)
{
    EXPECT_TRUE(ToolAvailable("pdfinfo")) << "pdfinfo is needed to read the written files back";
    const CommandResult result = RunCommand("pdfinfo -enc UTF-8 '" + path + "' 2>&1");
    const std::string head = std::string(field) + ":";
    size_t at = 0;
    while (at < result.Output.size()) {
        // find gives npos for a last line without '\n'. min clamps it to the end so that line is
        // still read, and end + 1 then ends the loop.
        const size_t end = std::min(result.Output.find('\n', at), result.Output.size());
        const std::string_view line(result.Output.data() + at, end - at);
        if (line.substr(0, head.size()) == head) {
            // A field with nothing after its padding gives an empty string, as does a field
            // missing from the report.
            const size_t value = line.find_first_not_of(' ', head.size());
            return value == std::string_view::npos ? std::string() : std::string(line.substr(value));
        }
        at = end + 1;
    }
    return {};
}

LockingChild::LockingChild(const std::string& path, bool readOnly)
{
    int ready[2];
    int release[2];
    // If a pipe or the fork fails, child_ stays -1 and Locked() reports false.
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return;
    child_ = ::fork();
    if (child_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(path.c_str(), readOnly ? O_RDONLY : O_RDWR);
        // Zero start and length from SEEK_SET cover the whole file. F_OFD_SETLK fails at once
        // instead of waiting when the lock conflicts.
        struct flock lock {};
        lock.l_type = readOnly ? F_RDLCK : F_WRLCK;
        lock.l_whence = SEEK_SET;
        const char status = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
        if (::write(ready[1], &status, 1) == 1) {
            // Returns when the parent closes its end.
            char ignored;
            // read returns 0 once the parent closes release_, and the lock is held until then.
            const ssize_t got = ::read(release[0], &ignored, 1);
            static_cast<void>(got);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // The parent closes its copy of ready's write end, so a child that exits without writing makes
    // the read below return 0 instead of blocking.
    release_ = release[1];
    char status = 'n';
    // Blocks until the child reports; 'y' means both the open and the lock succeeded.
    locked_ = child_ > 0 && ::read(ready[0], &status, 1) == 1 && status == 'y';
    ::close(ready[0]);
}

LockingChild::~LockingChild()
{
    // Closing release_ first lets the child's read return and the child exit; waiting first would
    // block forever.
    if (release_ >= 0)
        ::close(release_);
    if (child_ > 0)
        ::waitpid(child_, nullptr, 0);
}

}  // namespace pdfparavel::testing
