#pragma once

// The revisions of a file: the original and each incremental update after it, as the
// cross-reference sections and the "startxref ... %%EOF" lines that close them show.

#include "Json.h"

#include "platform/StopRequest.h"
#include "reader/PDFAnalyst.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pdfparavel::cli {

struct Revision {
    int Number = 0;          // 1 for the oldest
    int64_t XrefOffset = 0;  // its cross-reference section
    int64_t ContentEnd = 0;  // just past its "%%EOF"
    int64_t End = 0;         // ContentEnd and the line end after it: the file as it was then
    // The objects its section lists as in use (a cross-reference stream's too).
    std::vector<int32_t> Objects;
};

// Oldest first. A section that no "startxref" line names (the first-page section of a
// linearized file) closes no revision of its own.
std::vector<Revision> ListRevisions(TPDFAnalyst& analyst);

// What show reports of the file's signatures: how many, the revision each signs, whether
// revisions came after it, and the certification level (0 for none).
Json SignaturesJson(TPDFAnalyst& analyst);
void WriteSignaturesReadable(const Json& signatures, std::ostream& out);

// The information values earlier revisions still hold in the file, for show --history.
class HistoryReport {
public:
    // Reads the current values and finds the revisions; raises EPdfError as the reader does.
    explicit HistoryReport(TPDFAnalyst& analyst);
    // Hands over one entry per earlier revision that still holds values, oldest first, each read
    // when its turn comes (a file of thousands of updates is never held as one report); returns
    // how many there were.
    size_t ForEach(const std::function<void(const Json& entry)>& each);

private:
    TPDFAnalyst& analyst_;
    std::vector<Revision> revisions_;
    Json now_;
    Json nowXmp_;
};
void WriteHistoryReadable(HistoryReport& history, std::ostream& out);

// `revisions FILE [--json]` and `revert FILE --to N -o OUT`; exit statuses as everywhere. A revert
// asked to stop (see TStopRequest) leaves OUT as it was and returns 128 + the signal.
int RunRevisions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunRevert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const TStopRequest* stop = nullptr);

extern const char* const RevisionsUsage;

}  // namespace pdfparavel::cli
