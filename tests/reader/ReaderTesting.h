#pragma once

// Shared helpers of the reader tests.

#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "support/PdfBuilder.h"
#include "support/ReaderCalls.h"

#include <memory>
#include <string>
#include <string_view>

namespace pdfparavel::testing {

// A small document with a nested page tree: catalog 1, root 2 with kids [4 3] (so page
// order differs from number order), intermediate node 3 with pages 5 and 6, page 4 directly
// under the root, information dictionary 7.
inline constexpr std::string_view kDocumentTemplate =
    "%PDF-1.4\n"
    "%\xE2\xE3\xCF\xD3\n"
    "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "{{obj 2 0}}\n<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 3 /MediaBox [0 0 595.276 841.89] >>\nendobj\n"
    "{{obj 3 0}}\n<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>\nendobj\n"
    "{{obj 4 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
    "{{obj 5 0}}\n<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
    "{{obj 6 0}}\n<< /Type /Page /Parent 3 0 R >>\nendobj\n"
    "{{obj 7 0}}\n<< /Title (Report \\(draft\\) 5%) /Producer (a (nested) name) >>\nendobj\n"
    "{{xref}}trailer\n<< /Size 8 /Root 1 0 R /Info 7 0 R /ID [<00112233445566778899aabbccddeeff> "
    "<00112233445566778899aabbccddeeff>] >>\n{{startxref}}\n%%EOF\n";

// Three revisions: the second replaces the information object 4 by 5 and marks 4 free,
// the third rewrites the catalog and has no /Info. `$` stands for the text's line end,
// `@1`..`@3` for the entry style of each section.
inline constexpr std::string_view kRevisionsTemplate =
    "%PDF-1.3$"
    "{{obj 1 0}}$<< /Type /Catalog /Pages 2 0 R >>$endobj$"
    "{{obj 2 0}}$<< /Type /Pages /Kids [3 0 R] /Count 1 >>$endobj$"
    "{{obj 3 0}}$<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>$endobj$"
    "{{obj 4 0}}$<< /Title (Old) >>$endobj$"
    "{{xref @1}}trailer$<< /Size 5 /Root 1 0 R /Info 4 0 R /ID [<aa><aa>] >>${{startxref}}$%%EOF$"
    "{{obj 5 0}}$<< /Title (New) >>$endobj$"
    "{{free 4}}{{xref @2}}trailer$<< /Size 6 /Root 1 0 R /Info 5 0 R /Prev {{prev}} /ID [<aa><bb>] >>$"
    "{{startxref}}$%%EOF$"
    "{{obj 1 0}}$<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>$endobj$"
    "{{obj 6 0}}$<< /Count 0 >>$endobj$"
    "{{xref @3}}trailer$<< /Size 7 /Root 1 0 R /Prev {{prev}} /ID [<aa><cc>] >>${{startxref}}$%%EOF$";

struct RevisionStyle {
    const char* name;
    std::string_view lineEnd;
    std::string_view entries[3];
};

inline constexpr RevisionStyle kRevisionStyles[] = {
    {"LF lines, mixed entries", "\n", {"lf", "crlf", ""}},
    {"CR lines", "\r", {"cr", "spacecr", "crlf"}},
    {"CRLF lines", "\r\n", {"crlf", "", "lf"}},
};

std::string BuildRevisions(const RevisionStyle& style);

// The text with the first occurrence of `from` (which must occur) replaced.
std::string ReplaceOnce(std::string text, std::string_view from, std::string_view to);

// The template with one piece of text replaced (which must occur), then built.
std::string BuildVariant(std::string_view templateText, std::string_view from, std::string_view to);

}  // namespace pdfparavel::testing
