/*
 * Checks PageNumberOfObject and PageObjectOfNumber. They map between object numbers and 1-based
 * positions in a PageObjects list, with -1 for anything not found.
 */
#include "writer/PDFParavel.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

TEST(PageNumberTest, ObjectToPageAndBack)
{
    const PageObjects pages = {12, 4, 30, 4};
    struct Row {
        int32_t Object;
        int32_t Page;
    };
    // 4 stands twice: the lower page number wins.
    for (const Row row : {Row{4, 2}, Row{12, 1}, Row{30, 3}, Row{5, -1}, Row{-1, -1}, Row{0, -1}}) {
        SCOPED_TRACE(row.Object);
        EXPECT_EQ(PageNumberOfObject(row.Object, pages), row.Page);
    }
    // Page 0, page 5 (past the four entries), negatives and both int32 extremes all give -1.
    for (const Row row : {Row{12, 1}, Row{4, 2}, Row{30, 3}, Row{-1, 0}, Row{-1, 5}, Row{-1, -7}, Row{-1, INT32_MIN},
                          Row{-1, INT32_MAX}}) {
        SCOPED_TRACE(row.Page);
        EXPECT_EQ(PageObjectOfNumber(row.Page, pages), row.Object);
    }
}

TEST(PageNumberTest, AnEmptyListHasNoPages)
{
    EXPECT_EQ(PageNumberOfObject(1, {}), -1);
    EXPECT_EQ(PageObjectOfNumber(1, {}), -1);
}

}  // namespace
}  // namespace pdfparavel
