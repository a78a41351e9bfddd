/*
 * Builds fixture text for the reader tests: a single required substitution, a template variant
 * made with it, and revision fixtures whose line ends and section entries come from a
 * RevisionStyle.
 */
#include "ReaderTesting.h"

#include <stdexcept>

namespace pdfparavel::testing {

std::string ReplaceOnce(std::string text, std::string_view from, std::string_view to)
{
    const size_t at = text.find(from);
    if (from.empty() || at == std::string::npos)
        throw std::invalid_argument("text to replace not found: " + std::string(from));
    return text.replace(at, from.size(), to);
}

std::string BuildVariant(std::string_view templateText, std::string_view from, std::string_view to)
{
    return PdfTemplate::Build(ReplaceOnce(std::string(templateText), from, to));
}

std::string BuildRevisions(const RevisionStyle& style)
{
    std::string text;
    // Each '$' becomes the style's line end. Then "@1" to "@3" are replaced by entries 0 to 2, and
    // the build throws if any is missing.
    for (const char c : kRevisionsTemplate) {
        if (c == '$')
            text += style.lineEnd;
        else
            text += c;
    }
    for (int section = 0; section < 3; ++section)
        text = ReplaceOnce(text, "@" + std::to_string(section + 1), style.entries[section]);
    return PdfTemplate::Build(text);
}

}  // namespace pdfparavel::testing
