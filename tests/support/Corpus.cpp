/*
 * Reads expected.tsv from the corpus folder into CorpusRow records. The header line is skipped,
 * and each later line is split on tabs and padded to 13 fields. Title and author have their
 * escapes undone.
 */
#include "Corpus.h"

#include <fstream>
#include <sstream>

namespace pdfparavel::testing {

namespace {

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    // getline yields no field after a trailing tab, so an empty last field is added; e.g. "a\t"
    // gives two fields.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// Undoes the table's escapes: \\ \t \n \r.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end is kept as is. Any other escaped byte, such as a backslash,
        // stands for itself.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

}  // namespace

std::string CorpusFolder()
{
    return PARAVEL_CORPUS_DIR;
}

std::vector<CorpusRow> LoadCorpus()
{
    std::ifstream in(CorpusFolder() + "/expected.tsv");
    std::vector<CorpusRow> rows;
    std::string line;
    if (!std::getline(in, line))
        return rows;
    while (std::getline(in, line)) {
        auto f = SplitTabs(line);
        // Missing trailing fields become empty strings. Field 11 is not copied into the row.
        f.resize(13);
        rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], Unescape(f[7]), Unescape(f[8]), f[9], f[10], f[12]});
    }
    return rows;
}

std::string CorpusPath(const CorpusRow& row)
{
    return CorpusFolder() + "/" + row.File;
}

}  // namespace pdfparavel::testing
