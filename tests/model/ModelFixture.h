#pragma once

#include "platform/Stream.h"
#include "reader/PDFAnalyst.h"
#include "support/PdfBuilder.h"
#include "support/ReaderCalls.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel::testing {

// The parts of a one-page test document that the model reads.
struct DocumentParts {
    // The information dictionary, object 4; no /Info in the trailer when empty.
    std::string Info{};
    // Entries added to the catalog, object 1.
    std::string Catalog{};
    // Bodies of objects 5, 6, ... in order.
    std::vector<std::string> Objects{};
    // Entries added to the trailer.
    std::string Trailer{};
};

inline std::string BuildDocument(const DocumentParts& parts)
{
    std::string text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    text += "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R " + parts.Catalog + " >>\nendobj\n";
    text += "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
    text += "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n";
    text += "{{obj 4 0}}\n" + (parts.Info.empty() ? std::string("null") : parts.Info) + "\nendobj\n";
    int number = 5;
    for (const std::string& body : parts.Objects)
        text += "{{obj " + std::to_string(number++) + " 0}}\n" + body + "\nendobj\n";
    std::string trailer = "/Size " + std::to_string(number) + " /Root 1 0 R";
    if (!parts.Info.empty())
        trailer += " /Info 4 0 R";
    text += "{{xref}}trailer\n<< " + trailer + " " + parts.Trailer + " >>\n{{startxref}}\n%%EOF\n";
    return PdfTemplate::Build(text);
}

inline std::unique_ptr<TPDFAnalyst> Analyse(const std::string& pdf)
{
    auto analyst = std::make_unique<TPDFAnalyst>();
    OpenBytes(*analyst, pdf);
    return analyst;
}

}  // namespace pdfparavel::testing
