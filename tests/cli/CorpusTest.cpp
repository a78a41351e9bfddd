// Real-world files from other producers, with facts found by an independent reader.
// The folder lies beside the checkout and is not part of the project.

#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdfparavel {
namespace {

using testing::CorpusRow;

std::string JoinPages(const PageObjects& pages)
{
    std::string out;
    for (size_t i = 0; i < pages.size(); ++i)
        out += (i ? "," : "") + std::to_string(pages[i]);
    return out;
}

void ExpectText(const char* key, const std::string& expected, const std::string& text)
{
    SCOPED_TRACE(key);
    EXPECT_EQ(text, expected);
}

void CheckReadable(const std::string& path, const CorpusRow& row)
{
    TPDFAnalyst analyst;
    ASSERT_NO_THROW(analyst.Open(path));
    EXPECT_FALSE(analyst.Encrypted());
    EXPECT_EQ(analyst.Version(), row.Version);
    EXPECT_EQ(std::to_string(analyst.RootId()), row.RootId);
    EXPECT_EQ(std::to_string(analyst.InfoId()), row.InfoId);
    PageObjects pages;
    ASSERT_NO_THROW(analyst.ListPages(&pages));
    EXPECT_EQ(JoinPages(pages), row.Pages);
    EXPECT_EQ(std::to_string(pages.size()), row.PageCount);
    TPDFDocInfo info;
    TPDFDocView view;
    ASSERT_NO_THROW(info.LoadFromAnalyst(&analyst, true));
    ASSERT_NO_THROW(view.LoadFromAnalyst(&analyst));
    ExpectText("Title", row.Title, info.Title);
    ExpectText("Author", row.Author, info.Author);
}

// An encrypted file opens as encrypted; a damaged one opens repaired with the facts the
// independent reader found, or is refused with one of the reader's own messages, never a
// crash or a foreign exception.
void CheckEncryptedOrDamaged(const std::string& path, const CorpusRow& row)
{
    TPDFAnalyst analyst;
    try {
        analyst.Open(path);
    } catch (const EPdfError& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
        return;
    }
    if (row.Encryption != "none") {
        EXPECT_TRUE(analyst.Encrypted());
        return;
    }
    EXPECT_EQ(row.Damaged, "yes") << "a sound file marked refused opened";
    if (!row.RootId.empty()) {
        EXPECT_EQ(std::to_string(analyst.RootId()), row.RootId);
    }
    if (!row.InfoId.empty()) {
        EXPECT_EQ(std::to_string(analyst.InfoId()), row.InfoId);
    }
    if (!row.Pages.empty()) {
        PageObjects pages;
        ASSERT_NO_THROW(analyst.ListPages(&pages));
        EXPECT_EQ(JoinPages(pages), row.Pages);
    }
}

TEST(Corpus, EveryFileGivesItsFactsOrOneClearRefusal)
{
    const auto rows = testing::LoadCorpus();
    if (rows.empty())
        GTEST_SKIP() << "no corpus at " << testing::CorpusFolder() << ": the real-world files were not checked";
    for (const CorpusRow& row : rows) {
        SCOPED_TRACE(row.File);
        const std::string path = testing::CorpusPath(row);
        // Beyond the classic files marked "read", every sound unencrypted file opens: cross-reference
        // streams, object streams, hybrids and versions up to 2.0.
        if (row.Expect == "read" || (row.Encryption == "none" && row.Damaged == "no"))
            CheckReadable(path, row);
        else
            CheckEncryptedOrDamaged(path, row);
    }
}

}  // namespace
}  // namespace pdfparavel
