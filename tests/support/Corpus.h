#pragma once

// The real-world files beside the checkout (../shared/corpus) with the facts an
// independent reader found. The folder is not part of the project: tests skip,
// saying so, where it is absent.

#include <string>
#include <vector>

namespace pdfparavel::testing {

struct CorpusRow {
    std::string File;
    std::string Expect;  // "read" or "refuse"
    std::string Version;
    std::string PageCount;
    std::string Pages;  // object numbers, comma separated
    std::string RootId;
    std::string InfoId;
    std::string Title;  // UTF-8, escapes undone
    std::string Author;
    std::string Structure;   // "classic", "stream", "hybrid" or "damaged"
    std::string Encryption;  // "none" or the kind
    std::string Damaged;     // "yes" or "no"
};

std::string CorpusFolder();
// Empty when the folder or its table is absent.
std::vector<CorpusRow> LoadCorpus();
std::string CorpusPath(const CorpusRow& row);

}  // namespace pdfparavel::testing
