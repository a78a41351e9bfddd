/*
 * Checks how TPDFDocView reads a document's view settings. Each test builds a small PDF from
 * catalog text and numbered objects, analyses it and loads the view from the analyst. It then
 * compares the open-action destination, the page layout and mode codes with their kept names, the
 * viewer preferences and the raw catalog entries. Other tests feed the low-level readers truncated
 * streams, copy values between view parts with Assign, and fix what ParsePdfNumber and
 * ParsePdfBoolean accept. Values the reader never sets are expected to keep their initial ones,
 * which Destination{} and the zero codes stand for.
 */
#include "model/PDFView.h"

#include "model/ModelFixture.h"
#include "platform/Errors.h"
#include "text/CaseName.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using testing::Analyse;
using testing::BuildDocument;
using testing::DocumentParts;

// A view read from a document whose catalog holds `catalog` and whose objects 5, 6, ... are `objects`.
struct LoadedView {
    // Builds the document, analyses it and loads the view in one step, so each case supplies only
    // catalog text and objects; holding the analyst as a member keeps it alive as long as the
    // fixture.
    explicit LoadedView(const std::string& catalog, std::vector<std::string> objects = {})
    {
        DocumentParts parts;
        parts.Catalog = catalog;
        parts.Objects = std::move(objects);
        analyst = Analyse(BuildDocument(parts));
        view.LoadFromAnalyst(analyst.get());
    }
    // Declared before view, so members are destroyed in reverse order and the analyst outlives the
    // view.
    std::unique_ptr<TPDFAnalyst> analyst;
    TPDFDocView view;
};

// Mirrors the fields of TPDFOpenAction so that a whole destination is compared in one EXPECT_EQ.
// The defaults of -1 and Kind 0 are what a case expects when no destination is read, and {} writes
// them.
struct Destination {
    int32_t PageId = -1;
    int32_t Generation = -1;
    uint8_t Kind = 0;
    double Left = -1;
    double Top = -1;
    double Right = -1;
    double Bottom = -1;
    double Zoom = -1;
    // The defaulted comparison checks every field exactly, so a null operand must come back as
    // PdfNull itself.
    bool operator==(const Destination&) const = default;
};

// googletest finds this through argument-dependent lookup, so a failing comparison prints each
// field by name instead of raw bytes.
void PrintTo(const Destination& d, std::ostream* out)
{
    *out << "{PageId=" << d.PageId << " Generation=" << d.Generation << " Kind=" << int(d.Kind) << " Left=" << d.Left
         << " Top=" << d.Top << " Right=" << d.Right << " Bottom=" << d.Bottom << " Zoom=" << d.Zoom << "}";
}

Destination DestinationOf(const TPDFOpenAction& action)
{
    // The order must match Destination's fields (PageId, Generation, Kind, Left, Top, Right,
    // Bottom, Zoom), because every expected value below is written positionally in that order.
    return {action.PageId, action.Generation, action.Kind,   action.Left,
            action.Top,    action.Right,      action.Bottom, action.Zoom};
}

struct OpenActionCase {
    const char* name;
    const char* openAction;
    std::vector<std::string> objects;
    Destination expected;
};

// Kind codes run XYZ 1, Fit 2, FitH 3, FitV 4, FitR 5, FitB 6, FitBH 7 and FitBV 8, with 0 for an
// unknown name. Operands go to the fields their kind names. FitR 10 20 300 400 gives Left 10,
// Bottom 20, Right 300 and Top 400, so its tuple reads 10, 400, 300, 20. FitH 700 skips Left and
// sets Top. An operand that is not a PDF number, such as abc or 1e3, leaves its field at -1.
const OpenActionCase OpenActionCases[] = {
    {"XYZ with nulls", "[3 0 R /XYZ null null 1.25]", {}, {3, 0, 1, PdfNull, PdfNull, -1, -1, 1.25}},
    {"XYZ with numbers", "[3 0 R /XYZ 10 20 0]", {}, {3, 0, 1, 10, 20, -1, -1, 0}},
    {"Fit", "[3 0 R /Fit]", {}, {3, 0, 2}},
    {"FitH", "[3 0 R /FitH 700]", {}, {3, 0, 3, -1, 700}},
    {"FitV", "[3 0 R /FitV 50.5]", {}, {3, 0, 4, 50.5}},
    {"FitR", "[3 0 R /FitR 10 20 300 400]", {}, {3, 0, 5, 10, 400, 300, 20}},
    {"FitB", "[3 0 R /FitB]", {}, {3, 0, 6}},
    {"FitBH", "[3 0 R /FitBH -5]", {}, {3, 0, 7, -1, -5}},
    {"FitBV", "[3 0 R /FitBV .75]", {}, {3, 0, 8, 0.75}},
    {"unknown kind reads no operands", "[3 0 R /Fit2 1 2]", {}, {3, 0, 0}},
    {"operands that are not numbers", "[3 0 R /XYZ abc +2 1e3]", {}, {3, 0, 1, -1, 2, -1, -1, -1}},
    {"missing operands stay inside the array", "[3 0 R /FitR 1 2] /PageMode /UseOutlines", {}, {3, 0, 5, 1, -1, -1, 2}},
    {"generation kept", "[3 1 R /Fit]", {}, {3, 1, 2}},
    {"not a reference", "[3 0 /Fit]", {}, {}},
    {"page number beginning with 0", "[0 0 R /Fit]", {}, {}},
    {"name first", "[/Fit]", {}, {}},
    {"named destination", "(chapter1)", {}, {}},
    {"GoTo action", "<< /S /GoTo /D [3 0 R /Fit] >>", {}, {3, 0, 2}},
    {"GoTo action with a named destination", "<< /S /GoTo /D (chapter1) >>", {}, {}},
    {"indirect action", "5 0 R", {"<< /S /GoTo /D [3 0 R /FitH 100] >>"}, {3, 0, 3, -1, 100}},
    {"indirect array", "5 0 R", {"[3 0 R /Fit]"}, {3, 0, 2}},
    {"indirect string", "5 0 R", {"(chapter1)"}, {}},
    {"indirect outside the table", "99 0 R", {}, {}},
    // Named destinations, found where the catalog keeps the names (the catalog's entries follow
    // the open action's value).
    {"name in /Dests", "/chap1 /Dests << /chap1 [3 0 R /FitV 20] >>", {}, {3, 0, 4, 20}},
    {"name in /Dests by reference, as an action",
     "/chap1 /Dests 5 0 R",
     {"<< /chap1 << /D [3 0 R /XYZ null null 0.66] >> >>"},
     {3, 0, 1, PdfNull, PdfNull, -1, -1, 0.66}},
    {"name with an escaped byte", "/ch#61p /Dests << /chap [3 0 R /Fit] >>", {}, {3, 0, 2}},
    {"string in the name tree",
     "(b) /Names << /Dests 5 0 R >>",
     {"<< /Kids [6 0 R 7 0 R] >>", "<< /Limits [(a) (a)] /Names [(a) [3 0 R /Fit]] >>",
      "<< /Limits [(b) (c)] /Names [(b) 8 0 R (c) [3 0 R /Fit]] >>", "[3 0 R /FitB]"},
     {3, 0, 6}},
    {"hexadecimal string in the name tree",
     "<62> /Names << /Dests << /Names [(a) [3 0 R /Fit] (b) [3 0 R /FitBH 7]] >> >>",
     {},
     {3, 0, 7, -1, 7}},
    {"GoTo action with a named destination found",
     "<< /S /GoTo /D (b) >> /Names << /Dests << /Names [(b) [3 0 R /FitH 5]] >> >>",
     {},
     {3, 0, 3, -1, 5}},
    {"indirect string found", "5 0 R /Dests << /chapter1 [3 0 R /Fit] >>", {"(chapter1)"}, {3, 0, 2}},
    {"a string falls back on /Dests", "(chap1) /Dests << /chap1 [3 0 R /Fit] >>", {}, {3, 0, 2}},
    {"name not listed", "/other /Dests << /chap1 [3 0 R /Fit] >>", {}, {}},
    {"limits that leave the name out",
     "(b) /Names << /Dests << /Kids [5 0 R] >> >>",
     {"<< /Limits [(c) (d)] /Names [(b) [3 0 R /Fit]] >>"},
     {}},
    {"cycle of kids", "(x) /Names << /Dests 5 0 R >>", {"<< /Kids [6 0 R] >>", "<< /Kids [5 0 R 6 0 R] >>"}, {}},
    {"reference cycle as the value", "(x) /Names << /Dests << /Names [(x) 5 0 R] >> >>", {"6 0 R", "5 0 R"}, {}},
    {"tree of strings that are not names",
     "(x) /Names << /Dests << /Names [1 [3 0 R /Fit] /x [3 0 R /Fit]] >> >>",
     {},
     {}},
    {"destination that is no array", "/a /Dests << /a (text) >>", {}, {}},
};

// A name tree deeper than real ones (each node one kid of the next): the lookup stops.
TEST(ViewLoad, NameTreeTooDeepFindsNothing)
{
    // Nodes become objects 5, 6, ... in order, so node i (object 5 + i) names object 6 + i and the
    // leaf holding (x) lands at object 85, eighty levels down.
    std::vector<std::string> nodes;
    constexpr int kDepth = 80;
    for (int i = 0; i < kDepth; ++i)
        nodes.push_back("<< /Kids [" + std::to_string(6 + i) + " 0 R] >>");
    nodes.push_back("<< /Names [(x) [3 0 R /Fit]] >>");
    const LoadedView deep("/OpenAction (x) /Names << /Dests 5 0 R >>", nodes);
    EXPECT_EQ(DestinationOf(deep.view.OpenAction), Destination{});
    // This keeps the last ten chain nodes and the leaf, which now sit at objects 5 to 15. The loop
    // renumbers their kids to rebuild the chain ten levels deep, and the lookup must still reach
    // that depth.
    nodes.erase(nodes.begin(), nodes.begin() + kDepth - 10);
    for (int i = 0; i < 10; ++i)
        nodes[static_cast<size_t>(i)] = "<< /Kids [" + std::to_string(6 + i) + " 0 R] >>";
    const LoadedView shallow("/OpenAction (x) /Names << /Dests 5 0 R >>", nodes);
    EXPECT_EQ(DestinationOf(shallow.view.OpenAction), (Destination{3, 0, 2}));
    // A destination found through a string name keeps that name without its parentheses.
    EXPECT_EQ(shallow.view.OpenAction.DestinationName, "x");
}

// The name of a named destination is kept beside its target; a destination given as it is has none.
TEST(ViewLoad, NamedDestinationKeepsItsName)
{
    // #61 is the PDF name escape for the byte a, so the name is both looked up in /Dests and kept
    // as chap.
    EXPECT_EQ(LoadedView("/OpenAction /ch#61p /Dests << /chap [3 0 R /Fit] >>").view.OpenAction.DestinationName,
              "chap");
    EXPECT_EQ(LoadedView("/OpenAction [3 0 R /Fit]").view.OpenAction.DestinationName, "");
    // The raw entry stays as the file wrote it: an unchanged save copies it.
    const LoadedView named("/OpenAction (b) /Names << /Dests << /Names [(b) [3 0 R /Fit]] >> >>");
    ASSERT_FALSE(named.view.RawEntries.empty());
    // The value is kept as the literal (b), not replaced by the array it resolves to.
    EXPECT_EQ(named.view.RawEntries.front().Value, "(b)");
}

class OpenActionTest : public ::testing::TestWithParam<OpenActionCase> {};

TEST_P(OpenActionTest, ReadsTheDestination)
{
    const OpenActionCase& c = GetParam();
    // The case's value opens the catalog text, so a case can append further catalog entries after
    // it, such as /Dests or /Names, and the reader must end the value where the file does.
    const LoadedView loaded("/OpenAction " + std::string(c.openAction), c.objects);
    EXPECT_EQ(DestinationOf(loaded.view.OpenAction), c.expected);
}

// CaseName is passed as googletest's name generator for the instantiated tests.
INSTANTIATE_TEST_SUITE_P(Kinds, OpenActionTest, ::testing::ValuesIn(OpenActionCases),
                         testing::CaseName<OpenActionCase>);

TEST(ViewLoad, ShortDestinationDoesNotSwallowTheNextEntry)
{
    const LoadedView loaded("/OpenAction [3 0 R /FitR 1 2] /PageMode /UseOutlines");
    // Code 2 is /UseOutlines, so it was read as the page mode rather than taken as the two FitR
    // operands that are missing.
    EXPECT_EQ(loaded.view.PageMode, 2);
}

// A layout or mode without a code keeps its name, so a save or a copy can write it again; a
// name given by reference is followed.
TEST(ViewLoad, PageLayoutAndModeCodes)
{
    struct Case {
        const char* entry;
        uint8_t layout;
        uint8_t mode;
        const char* layoutName = "";
        const char* modeName = "";
        std::vector<std::string> objects = {};
    };
    // Coded layouts run from SinglePage 1 to TwoColumnRight 4, and modes from UseNone 1 to
    // FullScreen 4. A name without a code leaves the code at 0 and keeps its text. Matching is
    // case-sensitive and a string value counts as neither. A repeated key takes the later value,
    // and keys inside a nested dictionary are ignored. References are followed, but one to a
    // missing object or to a string gives nothing.
    const Case cases[] = {
        {"/PageLayout /SinglePage", 1, 0},
        {"/PageLayout /OneColumn", 2, 0},
        {"/PageLayout /TwoColumnLeft", 3, 0},
        {"/PageLayout /TwoColumnRight", 4, 0},
        {"/PageLayout /TwoPageLeft", 0, 0, "/TwoPageLeft"},
        {"/PageLayout (SinglePage)", 0, 0},
        {"/PageMode /UseNone", 0, 1},
        {"/PageMode /UseOutlines", 0, 2},
        {"/PageMode /UseThumbs", 0, 3},
        {"/PageMode /FullScreen", 0, 4},
        {"/PageMode /UseOC", 0, 0, "", "/UseOC"},
        {"/PageMode /usethumbs", 0, 0, "", "/usethumbs"},
        {"/PageMode /UseThumbs /PageMode /FullScreen", 0, 4},
        {"/Foo << /PageMode /FullScreen /PageLayout /OneColumn >>", 0, 0},
        {"/PageLayout 5 0 R /PageMode 6 0 R", 2, 0, "", "/UseAttachments", {"/OneColumn", "/UseAttachments"}},
        {"/PageLayout 5 0 R /PageMode 9 0 R", 0, 0, "", "", {"(OneColumn)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const LoadedView loaded(c.entry, c.objects);
        EXPECT_EQ(loaded.view.PageLayout, c.layout);
        EXPECT_EQ(loaded.view.PageMode, c.mode);
        EXPECT_EQ(loaded.view.PageLayoutName, c.layoutName);
        EXPECT_EQ(loaded.view.PageModeName, c.modeName);
    }
}

TEST(ViewLoad, ViewerPreferences)
{
    struct Preferences {
        uint8_t HideToolbar = 0;
        uint8_t HideMenubar = 0;
        uint8_t HideWindowUI = 0;
        uint8_t FitWindow = 0;
        uint8_t CenterWindow = 0;
        uint8_t Direction = 0;
        uint8_t DisplayDocTitle = 0;
        uint8_t NonFullScreenPageMode = 0;
        bool operator==(const Preferences&) const = default;
    };
    struct Case {
        const char* value;
        std::vector<std::string> objects;
        Preferences expected;
    };
    // Booleans accept true in any case but not 1 or yes. Direction becomes 1 for R2L, also when
    // written as /PageDirection, and a later /L2R does not reset it. NonFullScreenPageMode uses
    // the page mode codes, and /UseOC leaves it at 0. Inner keys of arrays and nested dictionaries
    // are not read, a reference is used only when it leads to a dictionary, and a bare name reads
    // nothing.
    const Case cases[] = {
        {"<< /HideToolbar TRUE /FitWindow false /Direction /L2R >>", {}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"<< /HideMenubar true /HideWindowUI True /CenterWindow true /DisplayDocTitle true"
         " /NonFullScreenPageMode /UseOutlines /Direction /R2L >>",
         {},
         {0, 1, 1, 0, 1, 1, 1, 2}},
        {"<< /PageDirection /R2L >>", {}, {0, 0, 0, 0, 0, 1, 0, 0}},
        {"<< /Direction /R2L /Direction /L2R >>", {}, {0, 0, 0, 0, 0, 1, 0, 0}},
        {"<< /NonFullScreenPageMode /UseNone >>", {}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"<< /NonFullScreenPageMode /UseThumbs >>", {}, {0, 0, 0, 0, 0, 0, 0, 3}},
        {"<< /NonFullScreenPageMode /UseOC >>", {}, {}},
        {"<< /HideToolbar 1 /FitWindow yes >>", {}, {}},
        {"<< /Enforce [/PrintScaling] /Nested << /HideToolbar true >> /FitWindow true >>",
         {},
         {0, 0, 0, 1, 0, 0, 0, 0}},
        {"5 0 R", {"<< /CenterWindow true /Direction /R2L >>"}, {0, 0, 0, 0, 1, 1, 0, 0}},
        {"5 0 R", {"[/HideToolbar true]"}, {}},
        {"99 0 R", {}, {}},
        {"/None", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const LoadedView loaded("/ViewerPreferences " + std::string(c.value), c.objects);
        const TPDFViewerPreferences& p = loaded.view.ViewerPreferences;
        const Preferences actual{p.HideToolbar,  p.HideMenubar, p.HideWindowUI,    p.FitWindow,
                                 p.CenterWindow, p.Direction,   p.DisplayDocTitle, p.NonFullScreenPageMode};
        // Preferences has no printer, so the comparison is checked as a bool; the scoped trace
        // names the failing case.
        EXPECT_TRUE(actual == c.expected);
    }
}

TEST(ViewLoad, CatalogWithoutViewEntriesKeepsInitialValues)
{
    // The view keys appear only inside a string and an array, so none may be taken as a catalog
    // entry or recorded raw.
    const LoadedView loaded("/Foo (/PageMode /FullScreen) /Bar [/OpenAction [3 0 R /Fit]]");
    EXPECT_EQ(loaded.view.PageLayout, 0);
    EXPECT_EQ(loaded.view.PageMode, 0);
    EXPECT_EQ(DestinationOf(loaded.view.OpenAction), Destination{});
    EXPECT_EQ(loaded.view.ViewerPreferences.HideToolbar, 0);
    EXPECT_TRUE(loaded.view.RawEntries.empty());
}

TEST(ViewLoad, KeepsTheFourEntriesWithTheirExactBytes)
{
    // Entries are kept in file order with their value bytes as written, including the two spaces
    // in 5  0 R. /Lang is not a view key and is left out, and the reference is still followed to
    // set FitWindow.
    const LoadedView loaded(
        "/PageLayout/OneColumn /OpenAction [3 0 R /XYZ null null 1.25]\n/Lang (ja)"
        " /ViewerPreferences 5  0 R /PageMode /UseOutlines",
        {"<< /FitWindow true >>"});
    const std::vector<TPDFRawEntry> expected = {
        {"/PageLayout", "/OneColumn"},
        {"/OpenAction", "[3 0 R /XYZ null null 1.25]"},
        {"/ViewerPreferences", "5  0 R"},
        {"/PageMode", "/UseOutlines"},
    };
    EXPECT_EQ(loaded.view.RawEntries, expected);
    EXPECT_EQ(loaded.view.ViewerPreferences.FitWindow, 1);
}

TEST(ViewLoad, EncryptedFileReadsNothing)
{
    DocumentParts parts;
    parts.Catalog = "/PageMode /FullScreen";
    parts.Objects = {"<< /Filter /Standard >>"};
    // The trailer names an encryption dictionary, so the catalog's /PageMode /FullScreen must not
    // be read: loading returns without throwing and PageMode stays 0.
    parts.Trailer = "/Encrypt 5 0 R";
    const auto analyst = Analyse(BuildDocument(parts));
    TPDFDocView view;
    EXPECT_NO_THROW(view.LoadFromAnalyst(analyst.get()));
    EXPECT_EQ(view.PageMode, 0);
}

TEST(ViewLoad, RefusesAMissingAnalyst)
{
    TPDFDocView view;
    // ErrorMessageOf captures the message of the error raised for a null analyst, and the test
    // compares it in full.
    EXPECT_EQ(testing::ErrorMessageOf([&] { view.LoadFromAnalyst(nullptr); }), "nilは代入できません。");
}

// Every way of cutting a value short stops at the end of the stream without an error.
TEST(ViewLoad, ValuesCutAnywhereNeverRaise)
{
    const std::string destination = "3 0 R /FitR (x) <</A [1]>> 3 4]";
    const std::string action = "<< /S /GoTo /D [3 0 R /XYZ null 2 1.5] /Next [(a) <41>] >>";
    const std::string preferences = " /HideToolbar true /Enforce [/PrintScaling] /X << /Y (z) >> /Direction /R2L >>";
    // Each length from 0 to the action's size cuts all three texts. substr from 0 clamps its
    // count, so once the length passes the shorter destination, it is passed whole. A fresh view
    // per length keeps values from one cut out of the next.
    for (size_t length = 0; length <= action.size(); ++length) {
        TPDFDocView view;
        MemoryStream cutDestination{std::string_view(destination).substr(0, length)};
        MemoryStream cutAction{std::string_view(action).substr(0, length)};
        MemoryStream cutPreferences{std::string_view(preferences).substr(0, length)};
        EXPECT_NO_THROW(view.ReadDestination(cutDestination));
        EXPECT_NO_THROW(view.ReadOpenActionDictionary(cutAction));
        EXPECT_NO_THROW(view.ReadViewerPreferences(cutPreferences));
    }
}

TEST(DocView, AssignCopiesEveryValueIntoTheOwnedParts)
{
    TPDFDocView source;
    source.PageLayout = 3;
    source.PageMode = 4;
    source.OpenAction.PageId = 7;
    source.OpenAction.Generation = 0;
    source.OpenAction.Kind = 5;
    source.OpenAction.Left = 1;
    source.OpenAction.Bottom = 2;
    source.OpenAction.Right = 3;
    source.OpenAction.Top = 4;
    source.OpenAction.Zoom = 5;
    source.ViewerPreferences.HideToolbar = 1;
    source.ViewerPreferences.Direction = 1;
    source.ViewerPreferences.NonFullScreenPageMode = 2;
    source.RawEntries = {{"/PageMode", "/FullScreen"}};
    source.PageLayoutName = "/TwoPageRight";
    source.PageModeName = "/UseOC";

    TPDFDocView target;
    // The address is taken before Assign to show that values are copied into the view's own
    // OpenAction rather than the member being replaced.
    const TPDFOpenAction* ownedAction = &target.OpenAction;
    target.Assign(source);
    EXPECT_EQ(target.PageLayout, 3);
    EXPECT_EQ(target.PageMode, 4);
    EXPECT_EQ(target.PageLayoutName, "/TwoPageRight");
    EXPECT_EQ(target.PageModeName, "/UseOC");
    EXPECT_EQ(DestinationOf(target.OpenAction), DestinationOf(source.OpenAction));
    EXPECT_EQ(&target.OpenAction, ownedAction);
    EXPECT_EQ(target.ViewerPreferences.HideToolbar, 1);
    EXPECT_EQ(target.ViewerPreferences.Direction, 1);
    EXPECT_EQ(target.ViewerPreferences.NonFullScreenPageMode, 2);
    EXPECT_EQ(target.RawEntries, source.RawEntries);

    // Each call passes a part of another kind: an open action to the view, preferences to the open
    // action and a view to the preferences. The checks expect the earlier values to stay as they
    // were.
    target.Assign(source.OpenAction);
    target.OpenAction.Assign(source.ViewerPreferences);
    target.ViewerPreferences.Assign(source);
    EXPECT_EQ(target.PageMode, 4);
    EXPECT_EQ(target.OpenAction.PageId, 7);
    EXPECT_EQ(target.ViewerPreferences.HideToolbar, 1);
}

TEST(ParsePdfNumber, ReadsPdfNumbersOnly)
{
    struct Case {
        const char* text;
        double value;
    };
    // With -1 as the fallback, a number is an optional sign, digits and at most one dot, with at
    // least one digit. Lowercase null gives PdfNull. Exponents, doubled signs, inf, nan, leading
    // spaces and NULL all give the fallback.
    const Case cases[] = {
        {"2", 2},    {"-3.5", -3.5}, {".75", 0.75}, {"+2", 2},     {"4.", 4},   {"-.5", -0.5}, {"null", PdfNull},
        {"", -1},    {"abc", -1},    {"1e3", -1},   {"1.2.3", -1}, {"--1", -1}, {"+-1", -1},   {"inf", -1},
        {"nan", -1}, {" 1", -1},     {"NULL", -1},  {"]", -1},     {".", -1},   {"-", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsePdfNumber(c.text, -1), c.value);
    }
}

TEST(ParsePdfBoolean, TrueInAnyCase)
{
    // true in any letter case is true; everything else is false, including the digit 1 and the
    // name /true.
    EXPECT_TRUE(ParsePdfBoolean("true"));
    EXPECT_TRUE(ParsePdfBoolean("TRUE"));
    EXPECT_TRUE(ParsePdfBoolean("True"));
    EXPECT_FALSE(ParsePdfBoolean("false"));
    EXPECT_FALSE(ParsePdfBoolean("1"));
    EXPECT_FALSE(ParsePdfBoolean("/true"));
}

}  // namespace
}  // namespace pdfparavel
