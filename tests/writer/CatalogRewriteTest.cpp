/*
 * Tests WriteCatalog, which appends a new catalog object copied from the source catalog with its
 * view entries (page layout, page mode, open action, viewer preferences) replaced, removed or
 * added. RewriteCatalogOf opens the bytes, lets each case set the writer's DocView and Changes,
 * and starts an update so the new object is number 20. It returns only the bytes written after a
 * 14-byte prefix. The tests compare exact bytes, so the blanks that a removed entry leaves behind
 * are part of each expected result. Refused catalogs must end the save with the message
 * kBadCatalog.
 */
#include "WriterTesting.h"

#include <gtest/gtest.h>
#include <functional>

namespace pdfparavel {
namespace {

using namespace testing;

// The exact message that every refused catalog must raise.
constexpr std::string_view kBadCatalog = "カタログの形式が不正なため保存できません。";

using ViewSetup = std::function<void(TPDFParavel&)>;

// The new catalog object that WriteCatalog appends; the source stays where it was.
std::string RewriteCatalogOf(const std::string& pdf, const ViewSetup& setup)
{
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    TPDFParavel writer;
    // Runs before StartUpdate, so each case's view settings and change set are in place when the
    // update begins.
    setup(writer);
    // With 19 as the number the update starts from, the new catalog is object 20, as every
    // expected result begins "20 0 obj".
    StartUpdate(writer, 19);
    MemoryStream output;
    output.WriteText("previous bytes");
    analyst.Stream()->Seek(3);
    try {
        writer.WriteCatalog(analyst, output);
    } catch (...) {
        EXPECT_EQ(analyst.Stream()->Position(), 3);
        // Rethrows so that the error tests can read the message.
        throw;
    }
    EXPECT_EQ(analyst.Stream()->Position(), 3);
    // One new entry: Count reaches 20, and entry 19 holds 14, the number of bytes written before
    // the object.
    EXPECT_EQ(writer.MemManager->Count, 20);
    EXPECT_EQ(writer.MemManager->Items()[19], 14);
    // Drops the 14 prefix bytes and returns the new object alone.
    return output.Text().substr(14);
}

// The same for a document with pages 3, 4 and 5.
std::string RewriteCatalog(std::string_view catalogBody, const ViewSetup& setup)
{
    return RewriteCatalogOf(PdfWithCatalog(catalogBody), setup);
}

// Leaves DocView and Changes as the writer builds them. The expected results show that this writes
// no view entry and removes the old ones.
void Defaults(TPDFParavel&)
{
}

// Catalog is the source catalog body, Setup adjusts the writer, and Expected is the exact new
// object.
struct CatalogCase {
    const char* Name;
    std::string_view Catalog;
    ViewSetup Setup;
    std::string_view Expected;
};

class CatalogRewriteTest : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(CatalogRewriteTest, WritesTheExactBytes)
{
    // Each row's Setup is applied before StartUpdate, as RewriteCatalogOf orders it.
    EXPECT_EQ(RewriteCatalog(GetParam().Catalog, GetParam().Setup), GetParam().Expected);
}

// The rows show the pattern: a changed entry is written in place of the old one and ends with
// "\n"; an entry the catalog lacks goes on its own line before the catalog's ">>"; a removed entry
// leaves only the blanks around it. The rows also give the values: PageMode 2 is /UseOutlines, 3
// /UseThumbs and 4 /FullScreen; PageLayout 1 is /SinglePage and 4 /TwoColumnRight; OpenAction kind
// 2 is /Fit and kind 3 /FitH null.
const CatalogCase kCatalogCases[] = {
    {"WorkedExample", "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >>",
     [](TPDFParavel& w) {
         // Mode 3 replaces /UseOutlines in place. OpenAction and PageLayout are missing, so they
         // are added before ">>", the action as [5 0 R /Fit].
         w.DocView.PageLayout = 1;
         w.DocView.PageMode = 3;
         w.DocView.OpenAction.Kind = 2;
         w.DocView.OpenAction.PageId = 5;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseThumbs\n \n/OpenAction [5 0 R /Fit]\n"
     "/PageLayout /SinglePage\n>>\nendobj\n"},
    {"AllFourReplacedInPlace",
     "<< /Type /Catalog /Pages 2 0 R /PageLayout /OneColumn /PageMode /UseNone /OpenAction [3 0 R /Fit] "
     "/ViewerPreferences << /FitWindow true >> >>",
     [](TPDFParavel& w) {
         // All four keys exist, so each is replaced where it stands, and the nested preferences
         // dictionary is replaced by one holding the two chosen keys.
         w.DocView.PageLayout = 4;
         w.DocView.PageMode = 2;
         w.DocView.OpenAction.Kind = 3;
         w.DocView.OpenAction.PageId = 4;
         w.DocView.ViewerPreferences.FitWindow = 1;
         w.DocView.ViewerPreferences.CenterWindow = 1;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoColumnRight\n /PageMode /UseOutlines\n"
     " /OpenAction [4 0 R /FitH null]\n /ViewerPreferences << /FitWindow true /CenterWindow true >>\n >>\n"
     "endobj\n"},
    {"AllDefaultsOnTheFirstPage", "<< /Type /Catalog /Pages 2 0 R >>", Defaults,
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R \n>>\nendobj\n"},
    {"OldEntriesRemovedWhenDefault",
     "<< /Type /Catalog /PageMode /UseNone /Pages 2 0 R /ViewerPreferences 9 0 R /PageLayout /SinglePage >>", Defaults,
     "20 0 obj\n<< /Type /Catalog  /Pages 2 0 R   \n>>\nendobj\n"},
    {"OpenActionDictionarySkippedWhole",
     "<< /Type /Catalog /Pages 2 0 R /OpenAction << /S /GoTo /D [3 0 R /Fit] >> /Lang (en) >>", Defaults,
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R  /Lang (en) \n>>\nendobj\n"},
    {"OpenActionReferenceSkippedWhole", "<< /Type /Catalog /Pages 2 0 R /OpenAction 12 0 R /Lang (en) >>", Defaults,
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R  /Lang (en) \n>>\nendobj\n"},
    {"CommentIsKept", "<< /Type /Catalog /Pages 2 0 R /Names % the tree\n9 0 R /Lang (a>b%c)%x\n>>", Defaults,
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /Names % the tree\n9 0 R /Lang (a>b%c)%x\n\n>>\nendobj\n"},
    // Missing entries go before the dictionary's own ">>", not before a ">" of a comment after it.
    {"CommentWithACloseAfterTheDictionary", "<< /Type /Catalog /Pages 2 0 R >> % a >> b >\n",
     [](TPDFParavel& w) { w.DocView.PageMode = 2; },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R \n/PageMode /UseOutlines\n>> % a >> b >\n\nendobj\n"},
    // A comment between a changed key and its value goes with the entry; an unchanged entry
    // keeps it.
    {"CommentBetweenAChangedKeyAndItsValue", "<< /Type /Catalog /PageMode % the mode\n/UseOutlines /Pages 2 0 R >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 3; },
     "20 0 obj\n<< /Type /Catalog /PageMode /UseThumbs\n /Pages 2 0 R \n>>\nendobj\n"},
    {"CommentBetweenAnUnchangedKeyAndItsValue", "<< /Type /Catalog /PageMode % the mode\n/UseOutlines /Pages 2 0 R >>",
     [](TPDFParavel& w) { w.Changes = TPDFChangeSet::Nothing(); },
     "20 0 obj\n<< /Type /Catalog /PageMode % the mode\n/UseOutlines /Pages 2 0 R >>\nendobj\n"},
    {"KeyInACommentIsNoKey", "<< /Type /Catalog % /PageMode /UseNone >>\n/Pages 2 0 R >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 2; },
     "20 0 obj\n<< /Type /Catalog % /PageMode /UseNone >>\n/Pages 2 0 R \n/PageMode /UseOutlines\n>>\nendobj\n"},
    // A key is known by its decoded name: an old "/Page#4Dode" is replaced, not kept beside a new
    // /PageMode.
    {"EscapedKeyReplacedInPlace", "<< /Type /Catalog /Page#4Dode /UseNone /Pages 2 0 R >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 2; },
     "20 0 obj\n<< /Type /Catalog /PageMode /UseOutlines\n /Pages 2 0 R \n>>\nendobj\n"},
    // Catalogs the parser refuses ("{x}" is no value): the copy alone tells keys from the rest.
    {"RefusedCatalogKeepsANestedKey",
     "<< /Type /Catalog /Pages 2 0 R /Extra << /PageMode /UseThumbs >> /Odd {x} /PageMode /UseNone >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 2; },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /Extra << /PageMode /UseThumbs >> /Odd {x} /PageMode /UseOutlines\n"
     " \n>>\nendobj\n"},
    {"RefusedCatalogKeyInACommentIsNoKey", "<< /Type /Catalog % /PageMode /UseNone\n/Pages 2 0 R /Odd {x} >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 2; },
     "20 0 obj\n<< /Type /Catalog % /PageMode /UseNone\n/Pages 2 0 R /Odd {x} \n/PageMode /UseOutlines\n>>\n"
     "endobj\n"},
    {"RefusedCatalogCommentBetweenAKeyAndItsValue",
     "<< /Type /Catalog /Odd {x} /PageMode % the mode\n/UseOutlines /Pages 2 0 R >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 3; },
     "20 0 obj\n<< /Type /Catalog /Odd {x} /PageMode /UseThumbs\n /Pages 2 0 R \n>>\nendobj\n"},
    {"RefusedCatalogArrayNameIsNoKey", "<< /Type /Catalog /Pages 2 0 R /Odd [{x} /PageMode] >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 2; },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /Odd [{x} /PageMode] \n/PageMode /UseOutlines\n>>\nendobj\n"},
    {"HexStringValueSkippedWhole", "<< /Type /Catalog /PageMode <2F 55 73 65 4E 6F 6E 65> /Pages 2 0 R >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 2; },
     "20 0 obj\n<< /Type /Catalog /PageMode /UseOutlines\n /Pages 2 0 R \n>>\nendobj\n"},
    {"CommentAfterTheHeaderIsSkipped", "% made by hand\n<< /Type /Catalog /Pages 2 0 R >>", Defaults,
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R \n>>\nendobj\n"},
    {"StringWithNestedParenthesesIsNotScanned", "<< /Type /Catalog /Pages 2 0 R /Lang (x(y /PageMode)z) >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 2; },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /Lang (x(y /PageMode)z) \n/PageMode /UseOutlines\n>>\nendobj\n"},
    {"ZoomOutsideTheListIsWrittenAsGiven", "<< /Type /Catalog /Pages 2 0 R /OpenAction [3 0 R /Fit] >>",
     [](TPDFParavel& w) {
         // A zoom outside the viewer's list is still written as given in an /XYZ destination.
         w.DocView.OpenAction.Kind = 1;
         w.DocView.OpenAction.Zoom = 0.3;
         w.DocView.OpenAction.PageId = 4;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /OpenAction [4 0 R /XYZ null null 0.3 ]\n \n>>\nendobj\n"},
    {"ZoomThatIsNoViewDropsTheEntry", "<< /Type /Catalog /Pages 2 0 R /OpenAction [3 0 R /Fit] >>",
     [](TPDFParavel& w) {
         // Zoom 0 is no view, so no OpenAction is written and the old one is removed.
         w.DocView.OpenAction.Kind = 1;
         w.DocView.OpenAction.Zoom = 0;
         w.DocView.OpenAction.PageId = 4;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R  \n>>\nendobj\n"},
    {"OddOldValuesSkipped", "<< /Type /Catalog /Pages 2 0 R /OpenAction (x(y)z) /PageMode 9 0 R /Names 10 0 R >>",
     [](TPDFParavel& w) {
         // A string as the action and a reference as the mode are each skipped whole and replaced;
         // the unrelated /Names reference is kept.
         w.DocView.PageMode = 2;
         w.DocView.OpenAction.Kind = 2;
         w.DocView.OpenAction.PageId = 4;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /OpenAction [4 0 R /Fit]\n /PageMode /UseOutlines\n /Names 10 0 R "
     "\n>>\nendobj\n"},
    {"NestedArrayValueSkippedWhole", "<< /Type /Catalog /Pages 2 0 R /OpenAction [[3 0 R] /Fit] /Lang (en) >>",
     Defaults, "20 0 obj\n<< /Type /Catalog /Pages 2 0 R  /Lang (en) \n>>\nendobj\n"},
    {"MissingValueKeepsTheDictionaryClosed", "<< /Type /Catalog /Pages 2 0 R /PageMode >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 3; },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseThumbs\n\n>>\nendobj\n"},
    {"RepeatedKeyWrittenOnce", "<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone /PageMode /UseThumbs >>",
     [](TPDFParavel& w) { w.DocView.PageMode = 2; },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines\n  \n>>\nendobj\n"},
    {"FullScreenWithoutPreferencesWritesAnEmptyDictionary", "<< /Type /Catalog /Pages 2 0 R >>",
     [](TPDFParavel& w) {
         // NonFullScreenPageMode 1 adds no key, yet a full-screen mode still writes an empty
         // preferences dictionary.
         w.DocView.PageMode = 4;
         w.DocView.ViewerPreferences.NonFullScreenPageMode = 1;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R \n/PageMode /FullScreen\n/ViewerPreferences << >>\n>>\nendobj\n"},
    {"EveryPreferenceInItsOrder", "<< /Type /Catalog /Pages 2 0 R >>",
     [](TPDFParavel& w) {
         // The output shows the fixed order of the preference keys. Direction 1 is written as /R2L
         // and NonFullScreenPageMode 3 as /UseThumbs.
         w.DocView.PageMode = 4;
         auto& p = w.DocView.ViewerPreferences;
         p.HideToolbar = p.HideMenubar = p.HideWindowUI = p.FitWindow = p.CenterWindow = p.DisplayDocTitle = 1;
         p.Direction = 1;
         p.NonFullScreenPageMode = 3;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R \n/PageMode /FullScreen\n/ViewerPreferences << /HideToolbar true "
     "/HideMenubar true /HideWindowUI true /FitWindow true /CenterWindow true /DisplayDocTitle true /Direction /R2L "
     "/NonFullScreenPageMode /UseThumbs >>\n>>\nendobj\n"},
    {"UnchangedEntriesStayByteForByte",
     "<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoColumnLeft /OpenAction << /S /JavaScript /JS (f\\(1\\)) >>\n"
     "/ViewerPreferences << /PrintScaling /None >> /PageMode  /UseAttachments >>",
     [](TPDFParavel& w) { w.Changes = TPDFChangeSet::Nothing(); },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoColumnLeft /OpenAction << /S /JavaScript /JS "
     "(f\\(1\\)) >>\n/ViewerPreferences << /PrintScaling /None >> /PageMode  /UseAttachments >>\nendobj\n"},
    {"OnlyTheChangedEntryIsReplaced",
     "<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoColumnLeft /ViewerPreferences << /PrintScaling /None >> >>",
     [](TPDFParavel& w) {
         // With only PageMode marked as changed, layout 4 is ignored and the old /TwoColumnLeft
         // stays; the missing mode is added at the end.
         w.Changes = TPDFChangeSet::Nothing();
         w.Changes.PageMode = true;
         w.DocView.PageMode = 3;
         w.DocView.PageLayout = 4;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoColumnLeft /ViewerPreferences << /PrintScaling "
     "/None >> \n/PageMode /UseThumbs\n>>\nendobj\n"},
    // Only the catalog's own keys are view entries: not a key of a nested dictionary, not a
    // name that is another key's value, not a name in an array.
    {"NestedAndValueNamesAreNotEntries",
     "<< /Type /Catalog /Pages 2 0 R /Extra << /PageMode /UseThumbs >> /Foo /PageMode /Bar 5 /Baz [/OpenAction] "
     "/PageMode /UseOutlines >>",
     [](TPDFParavel& w) {
         // The /PageMode inside /Extra, after /Foo and in the /Baz array are not catalog keys.
         // Only the last top-level /PageMode is replaced, and /OpenAction is added as missing.
         w.Changes = TPDFChangeSet::Nothing();
         w.Changes.PageMode = true;
         w.Changes.OpenAction = true;
         w.DocView.PageMode = 3;
         w.DocView.OpenAction.Kind = 2;
         w.DocView.OpenAction.PageId = 4;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /Extra << /PageMode /UseThumbs >> /Foo /PageMode /Bar 5 /Baz "
     "[/OpenAction] /PageMode /UseThumbs\n \n/OpenAction [4 0 R /Fit]\n>>\nendobj\n"},
    // The viewer preferences the window does not show are kept, and so are the shown ones that
    // did not change; only the changed key is set.
    {"PreferencesEditedKeyByKey",
     "<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /PrintScaling /None /Duplex /Simplex /HideToolbar true "
     "/NumCopies 2 >> >>",
     [](TPDFParavel& w) {
         // HideToolbar is already true, so it stays where it is; FitWindow is added at the end of
         // the nested dictionary, and the keys the window does not show are kept.
         w.Changes = TPDFChangeSet::Nothing();
         w.Changes.ViewerPreferences = true;
         w.DocView.ViewerPreferences.HideToolbar = 1;
         w.DocView.ViewerPreferences.FitWindow = 1;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /PrintScaling /None /Duplex /Simplex "
     "/HideToolbar true /NumCopies 2 /FitWindow true >>\n >>\nendobj\n"},
    {"PreferenceTurnedOffIsRemovedAlone",
     "<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /Direction /R2L /PrintScaling /None /FitWindow true >> >>",
     [](TPDFParavel& w) {
         // Direction stays /R2L; FitWindow is at its default, so only /FitWindow true is removed.
         w.Changes = TPDFChangeSet::Nothing();
         w.Changes.ViewerPreferences = true;
         w.DocView.ViewerPreferences.Direction = 1;
     },
     "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /Direction /R2L /PrintScaling /None >>\n >>"
     "\nendobj\n"},
};

// The case names are already valid identifiers, so they are used unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, CatalogRewriteTest, ::testing::ValuesIn(kCatalogCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(CatalogOpenActionTest, EachKindOnAnotherPage)
{
    struct Row {
        uint8_t Kind;
        double Zoom;
        std::string_view Entry;
    };
    const Row rows[] = {
        {1, 16, "/OpenAction [4 0 R /XYZ null null 16 ]\n"},
        {1, 8, "/OpenAction [4 0 R /XYZ null null 8 ]\n"},
        {1, 4, "/OpenAction [4 0 R /XYZ null null 4 ]\n"},
        {1, 2, "/OpenAction [4 0 R /XYZ null null 2 ]\n"},
        {1, 1.5, "/OpenAction [4 0 R /XYZ null null 1.5 ]\n"},
        {1, 1.25, "/OpenAction [4 0 R /XYZ null null 1.25 ]\n"},
        {1, 1, "/OpenAction [4 0 R /XYZ null null 1 ]\n"},
        {1, 0.75, "/OpenAction [4 0 R /XYZ null null 0.75 ]\n"},
        {1, 0.5, "/OpenAction [4 0 R /XYZ null null 0.5 ]\n"},
        {1, 0.25, "/OpenAction [4 0 R /XYZ null null 0.25 ]\n"},
        // A zoom the list lacks, as a file gave it; none that is no zoom, or past any viewer's.
        {1, 3, "/OpenAction [4 0 R /XYZ null null 3 ]\n"},
        {1, 0.66, "/OpenAction [4 0 R /XYZ null null 0.66 ]\n"},
        {1, 0.123456, "/OpenAction [4 0 R /XYZ null null 0.123456 ]\n"},
        {1, 0, ""},
        {1, -2, ""},
        {1, 5000, ""},
        {2, -1, "/OpenAction [4 0 R /Fit]\n"},
        {3, -1, "/OpenAction [4 0 R /FitH null]\n"},
        {7, -1, "/OpenAction [4 0 R /FitBH null ]\n"},
        {0, -1, "/OpenAction [4 0 R /XYZ null null null ]\n"},
        // The kinds the list lacks, kept; a rectangle without area shows the page whole.
        {4, -1, "/OpenAction [4 0 R /FitV null]\n"},
        {5, -1, "/OpenAction [4 0 R /Fit]\n"},
        {6, -1, "/OpenAction [4 0 R /FitB]\n"},
        {8, -1, "/OpenAction [4 0 R /FitBV null]\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.Kind) + " zoom " + std::to_string(row.Zoom));
        const std::string catalog = RewriteCatalog("<< /Type /Catalog /Pages 2 0 R >>", [&](TPDFParavel& w) {
            w.DocView.OpenAction.Kind = row.Kind;
            w.DocView.OpenAction.Zoom = row.Zoom;
            w.DocView.OpenAction.PageId = 4;
        });
        EXPECT_EQ(catalog, "20 0 obj\n<< /Type /Catalog /Pages 2 0 R \n" + std::string(row.Entry) + ">>\nendobj\n");
    }
}

// Page 4's header is changed to generation 2, so a reference must read "4 2 R" whatever Generation
// holds.
TEST(CatalogOpenActionTest, PageAndGenerationComeFromThePageObject)
{
    std::string pdf = PdfWithCatalog("<< /Type /Catalog /Pages 2 0 R >>");
    // Replaces the first "4 0 obj" with text of the same seven bytes, so no offset of a later
    // object moves.
    pdf.replace(pdf.find("4 0 obj"), 7, "4 2 obj");
    struct Row {
        int32_t PageId;
        uint8_t Kind;
        std::string_view Entry;
    };
    // Kind 0 on the first page is the default view and writes nothing, even though the same kind
    // on page 4 writes /XYZ.
    const Row rows[] = {
        {-1, 2, "/OpenAction [3 0 R /Fit]\n"},  // no page chosen: the first page
        {3, 0, ""},
        {4, 2, "/OpenAction [4 2 R /Fit]\n"},  // the header's generation, not the field's
        {99, 2, ""},                           // not an object of the file: no reference to nothing
        {-5, 2, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.PageId);
        const std::string catalog = RewriteCatalogOf(pdf, [&](TPDFParavel& w) {
            w.DocView.OpenAction.Kind = row.Kind;
            w.DocView.OpenAction.PageId = row.PageId;
            w.DocView.OpenAction.Generation = 7;
        });
        EXPECT_EQ(catalog, "20 0 obj\n<< /Type /Catalog /Pages 2 0 R \n" + std::string(row.Entry) + ">>\nendobj\n");
    }
}

// Each catalog either ends before a value or dictionary closes, closes with the wrong bracket, or
// lacks its own ">>". Each one must raise kBadCatalog rather than produce a partial copy.
TEST(CatalogRewriteErrorTest, ASkipOrSearchThatLeavesTheCatalogEndsTheSave)
{
    const std::string_view catalogs[] = {
        "<< /Type /Catalog /Pages 2 0 R /OpenAction [3 0 R /Fit",
        "<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /FitWindow true",
        "<< /Type /Catalog /Pages 2 0 R /PageMode",
        "<< /Type /Catalog /Pages 2 0 R",
        // Closes that do not match their opens: the copy would end inside the dictionary.
        "<< /Type /Catalog /Pages 2 0 R /Names << /A [1] ] >>",
        "<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone /ViewerPreferences << /A [1 >> >> >>",
        "<< /Type /Catalog /Pages 2 0 R /Names [1 > ] >>",
        // No ">>" of its own closes the catalog: the missing entries have no place.
        "<< /Type /Catalog /Pages 2 0 R > >",
        "[<< /Type /Catalog /Pages 2 0 R >>]",
    };
    for (const std::string_view catalog : catalogs) {
        SCOPED_TRACE(catalog);
        // ErrorMessageOf catches the program error and yields its message, so the comparison is
        // with the text itself.
        EXPECT_EQ(ErrorMessageOf([&] { RewriteCatalog(catalog, Defaults); }), kBadCatalog);
    }
    // A string that does not end in the catalog runs past endobj into the next objects.
    const std::string runaway = PdfWithCatalog("<< /Type /Catalog /Pages 2 0 R /Lang (en >>", "<< /Producer (x) ) >>");
    EXPECT_EQ(ErrorMessageOf([&] { RewriteCatalogOf(runaway, Defaults); }), kBadCatalog);
}

// A catalog without its endobj ends where the next object begins: the copy gets the end it
// lacked and takes nothing of the page tree after it.
// Preferences kept in an object of their own are read from it, and the edited dictionary is
// written into the new catalog with every key the window does not show.
TEST(CatalogRewriteTest, PreferencesInTheirOwnObjectAreEditedToo)
{
    // The preferences are object 6, which the catalog refers to by reference.
    std::string pdf = PdfWithCatalog("<< /Type /Catalog /Pages 2 0 R /ViewerPreferences 6 0 R >>",
                                     "<< /NumCopies 3 /HideMenubar true >>");
    // Only CenterWindow is set, and the preferences are marked as changed. The expected result
    // keeps NumCopies, drops HideMenubar (now at its default) and writes the dictionary inline in
    // place of the reference.
    const std::string catalog = RewriteCatalogOf(pdf, [](TPDFParavel& w) {
        w.Changes = TPDFChangeSet::Nothing();
        w.Changes.ViewerPreferences = true;
        w.DocView.ViewerPreferences.CenterWindow = 1;
    });
    EXPECT_EQ(catalog,
              "20 0 obj\n<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /NumCopies 3 /CenterWindow true "
              ">>\n >>\nendobj\n");
}

TEST(CatalogRewriteTest, ACatalogWithoutEndobjIsCopiedUpToTheNextObject)
{
    std::string pdf = PdfWithCatalog("<< /Type /Catalog /Pages 2 0 R >>");
    // Six spaces keep the file's length, so the recorded offsets of later objects still hold while
    // the catalog loses its endobj.
    pdf.replace(pdf.find("endobj"), 6, "      ");
    const std::string catalog = RewriteCatalogOf(pdf, Defaults);
    EXPECT_NE(catalog.find("/Pages 2 0 R"), std::string::npos);
    // "Kids" belongs to the page tree object after the catalog; finding none shows the copy
    // stopped where the next object begins.
    EXPECT_EQ(catalog.find("Kids"), std::string::npos);
    EXPECT_EQ(catalog.substr(catalog.size() - 7), "endobj\n");
}

}  // namespace
}  // namespace pdfparavel
