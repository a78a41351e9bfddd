/*
 * Tests the pure mappings behind the main window's controls: page mode to radio button, page
 * layout code to list index and back, open action to zoom list index and back, page number text,
 * the page box key filter, and window placement across screens. Each test walks a table of rows,
 * and SCOPED_TRACE or a streamed message names the failing row.
 */
#include "app/MainFormLogic.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

TEST(PageModeRadio, FollowsPageModeAndFullScreenFallback)
{
    struct Row {
        uint8_t PageMode;
        uint8_t NonFullScreen;
        TPageModeRadio Radio;
    };
    // Page modes 0 and 1 give RadioButton3, 2 gives RadioButton4 and 3 gives RadioButton1,
    // whatever the second value. Only mode 4 falls back on NonFullScreen: 2 gives RadioButton4, 3
    // gives RadioButton1, and 0 or 1 give RadioButton3.
    constexpr Row Rows[] = {
        {0, 0, TPageModeRadio::RadioButton3}, {1, 2, TPageModeRadio::RadioButton3},
        {2, 0, TPageModeRadio::RadioButton4}, {2, 3, TPageModeRadio::RadioButton4},
        {3, 0, TPageModeRadio::RadioButton1}, {3, 2, TPageModeRadio::RadioButton1},
        {4, 2, TPageModeRadio::RadioButton4}, {4, 3, TPageModeRadio::RadioButton1},
        {4, 0, TPageModeRadio::RadioButton3}, {4, 1, TPageModeRadio::RadioButton3},
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(::testing::Message() << int(row.PageMode) << "/" << int(row.NonFullScreen));
        EXPECT_EQ(RadioOfPageMode(row.PageMode, row.NonFullScreen), row.Radio);
    }
}

TEST(PageLayoutList, MapsCodesToIndexesAndBack)
{
    // Codes 3 and 4 share index 3, and code 5 falls back to index 0. Going back, index 3 yields
    // code 4, so code 3 does not round-trip.
    constexpr int IndexOfCode[] = {0, 1, 2, 3, 3, 0};
    for (uint8_t code = 0; code < 6; ++code)
        EXPECT_EQ(LayoutIndexOfCode(code), IndexOfCode[code]) << int(code);
    constexpr uint8_t CodeOfIndex[] = {0, 1, 2, 4};
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(LayoutCodeOfIndex(index), CodeOfIndex[index]) << index;
    // Indexes outside 0 to 3 give no code at all rather than a default.
    EXPECT_EQ(LayoutCodeOfIndex(-1), std::nullopt);
    EXPECT_EQ(LayoutCodeOfIndex(4), std::nullopt);
}

TEST(ZoomList, ShowsExactZoomsAndKinds)
{
    struct Row {
        uint8_t Kind;
        double Zoom;
        int Index;
    };
    // Kind 1 matches only the ten listed zooms exactly, as indexes 0 to 9, so 1.3 is not rounded
    // to 1.25. Kinds 2, 3 and 7 take indexes 10, 11 and 12 whatever their zoom. Everything else,
    // PdfNull included, lands on index 13.
    constexpr Row Rows[] = {
        {1, 16, 0},  {1, 8, 1},    {1, 4, 2},    {1, 2, 3},  {1, 1.5, 4}, {1, 1.25, 5},     {1, 1, 6},  {1, 0.75, 7},
        {1, 0.5, 8}, {1, 0.25, 9}, {1, 1.3, 13}, {1, 0, 13}, {1, -1, 13}, {1, PdfNull, 13}, {2, 1, 10}, {3, 16, 11},
        {7, -1, 12}, {0, 1, 13},   {4, 1, 13},   {5, 1, 13}, {6, 1, 13},  {8, 1, 13},
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(::testing::Message() << int(row.Kind) << " " << row.Zoom);
        TPDFOpenAction action;
        action.Kind = row.Kind;
        action.Zoom = row.Zoom;
        EXPECT_EQ(ZoomIndexOfAction(action), row.Index);
    }
}

TEST(ZoomList, BuildsKindAndZoomForEveryItem)
{
    struct Row {
        int Index;
        uint8_t Kind;
        double Zoom;
    };
    // Indexes 10 to 12 store zoom -1. Index 13 and out-of-range indexes such as -1 and 14 store
    // kind 0.
    constexpr Row Rows[] = {
        {0, 1, 16},  {1, 1, 8},    {2, 1, 4},   {3, 1, 2},   {4, 1, 1.5}, {5, 1, 1.25}, {6, 1, 1},   {7, 1, 0.75},
        {8, 1, 0.5}, {9, 1, 0.25}, {10, 2, -1}, {11, 3, -1}, {12, 7, -1}, {13, 0, -1},  {-1, 0, -1}, {14, 0, -1},
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.Index);
        TPDFOpenAction action;
        ApplyZoomIndex(row.Index, action);
        EXPECT_EQ(action.Kind, row.Kind);
        EXPECT_EQ(action.Zoom, row.Zoom);
        // Every index resets Left and Top to -1.
        EXPECT_EQ(action.Left, -1);
        EXPECT_EQ(action.Top, -1);
        // Out-of-range indexes become kind 0, which reads back as 13, so only 0 to 13 round-trip.
        if (row.Index >= 0 && row.Index < 14) {
            EXPECT_EQ(ZoomIndexOfAction(action), row.Index);
        }
    }
}

TEST(PageNumberBox, ReadsDecimalIntegersOnly)
{
    struct Row {
        std::string_view Text;
        int32_t Number;
    };
    // Leading zeros are accepted, as "007" gives 7. Failure is -1 rather than 0, because "0" is a
    // valid result.
    constexpr Row Rows[] = {{"1", 1}, {"12", 12}, {"007", 7}, {"", -1}, {"1.5", -1}, {"abc", -1}, {"0", 0}};
    for (const Row& row : Rows)
        EXPECT_EQ(PageNumberOfText(row.Text), row.Number) << row.Text;
}

TEST(PageNumberBox, KeyFilterPassesDigitsFullStopAndBackspace)
{
    for (char32_t key = U'0'; key <= U'9'; ++key)
        EXPECT_TRUE(TMainFormLogic::Edit1KeyPress(key));
    EXPECT_TRUE(TMainFormLogic::Edit1KeyPress(8));
    // The full stop passes the key filter even though PageNumberOfText rejects "1.5". A full-width
    // digit, carriage return and DEL (127) are rejected.
    EXPECT_TRUE(TMainFormLogic::Edit1KeyPress(U'.'));
    for (char32_t key : {U'a', U' ', U'-', U'+', U'１', U'\r', char32_t{127}})
        EXPECT_FALSE(TMainFormLogic::Edit1KeyPress(key)) << static_cast<uint32_t>(key);
}

TEST(WindowPlacement, KeepsVisiblePositionsAndRescuesLostOnes)
{
    // Two side-by-side screens, the second starting at x 1920 and 1280 wide, with a 548 by 386
    // window. A window partly visible keeps its place. One wholly outside every screen, such as x
    // 3500 past 3200 or a bottom edge at -514, moves to 50,50.
    const std::vector<TScreenRect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Row {
        int Left, Top, ExpectedLeft, ExpectedTop;
    };
    constexpr Row Rows[] = {
        {237, 127, 237, 127},    // on the primary screen
        {-20, 10, -20, 10},      // partly off the left edge, still visible
        {2500, 300, 2500, 300},  // on the second screen
        {3500, 300, 50, 50},     // right of every screen: a monitor since removed
        {100, -900, 50, 50},     // above every screen
    };
    for (const Row& row : Rows) {
        int left = row.Left;
        int top = row.Top;
        PlaceOnScreens(left, top, 548, 386, screens);
        EXPECT_EQ(left, row.ExpectedLeft) << row.Left << "," << row.Top;
        EXPECT_EQ(top, row.ExpectedTop) << row.Left << "," << row.Top;
    }
    int left = 9000;
    int top = 9000;
    // With no screens to test against, the position is left untouched.
    PlaceOnScreens(left, top, 548, 386, {});
    EXPECT_EQ(left, 9000);
}

}  // namespace
}  // namespace pdfparavel
