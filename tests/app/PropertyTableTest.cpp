/*
 * Checks the property table that ties each command-line option, JSON key and PDF key together. It
 * tests that the rows are unique and fit their kind, that choices and entry values convert both
 * ways, and that custom keys of an information dictionary are found and their names escaped. It
 * also tests that the README documents every row in the exact form this test rebuilds.
 */
#include "app/PropertyTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pdfparavel {
namespace {

// Each row names one key, one option and one control, and has what its kind needs.
TEST(PropertyTable, RowsAreDistinctAndComplete)
{
    // JSON and PDF keys need only be unique within a place, but options must be unique across the
    // whole table.
    std::set<std::pair<TPropertyPlace, std::string_view>> jsonKeys;
    std::set<std::pair<TPropertyPlace, std::string_view>> pdfKeys;
    std::set<std::string_view> options;
    for (const TProperty& property : Properties) {
        SCOPED_TRACE(std::string(property.JsonKey));
        EXPECT_TRUE(jsonKeys.emplace(property.Place, property.JsonKey).second);
        EXPECT_TRUE(pdfKeys.emplace(property.Place, property.PdfKey).second);
        EXPECT_TRUE(options.insert(property.Option).second);
        EXPECT_TRUE(property.PdfKey.size() > 1 && property.PdfKey.starts_with('/'));
        EXPECT_FALSE(property.Help.empty());
        EXPECT_FALSE(property.ShowLabel.empty());
        // Each pointer counts as 0 or 1, so this demands exactly one control per row.
        const int controls = (property.Text != nullptr) + (property.Check != nullptr) + (property.Index != nullptr);
        EXPECT_EQ(controls, 1);
        switch (property.Kind) {
        case TPropertyKind::Text:
            EXPECT_NE(property.Text, nullptr);
            EXPECT_NE(property.InfoText, nullptr);
            break;
        case TPropertyKind::Date:
            EXPECT_NE(property.Text, nullptr);
            EXPECT_NE(property.InfoDate, nullptr);
            break;
        case TPropertyKind::Flag:
            EXPECT_NE(property.Check, nullptr);
            EXPECT_NE(property.Preference, nullptr);
            break;
        case TPropertyKind::Choice:
            EXPECT_NE(property.Index, nullptr);
            EXPECT_EQ(property.Choices.size(), property.ShownChoices.size());
            break;
        // A Name row needs a list of choices and then, through the fallthrough, a text control
        // like the default kinds.
        case TPropertyKind::Name: EXPECT_FALSE(property.Choices.empty()); [[fallthrough]];
        default: EXPECT_NE(property.Text, nullptr);
        }
        // Only Info rows whose kind is not an entry kind carry a Change handler; every other row
        // must leave it null.
        EXPECT_EQ(property.Place == TPropertyPlace::Info && !IsEntryKind(property.Kind), property.Change != nullptr);
    }
}

TEST(PropertyTable, ChoicesByIndexOrValueInAnyCase)
{
    const TProperty* direction = PropertyOfJsonKey(TPropertyPlace::ViewerPreferences, "Direction");
    ASSERT_NE(direction, nullptr);
    const struct {
        const char* Given;
        int Index;
    } cases[] = {{"0", 0}, {"1", 1}, {"L2R", 0}, {"r2l", 1}, {"/R2L", 1}, {"2", -1}, {"", -1}, {"R2", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        EXPECT_EQ(ChoiceIndexOf(*direction, c.Given), c.Index);
    }
    EXPECT_EQ(PropertyOfJsonKey(TPropertyPlace::Info, "Direction"), nullptr);
}

// Each entry kind read from the value a file writes, and written from what a user types.
TEST(PropertyTable, EntryValuesReadAndWritten)
{
    // Searches every place by JSON key alone and takes the first row that matches.
    const auto row = [](std::string_view key) {
        for (const TProperty& property : Properties)
            if (property.JsonKey == key)
                return &property;
        return static_cast<const TProperty*>(nullptr);
    };
    const struct {
        const char* Key;
        const char* Typed;
        const char* Shown;    // the text kept after checking
        const char* Written;  // empty: refused
    } cases[] = {
        {"Duplex", "simplex", "Simplex", "/Simplex"},
        {"Duplex", "/DuplexFlipShortEdge", "DuplexFlipShortEdge", "/DuplexFlipShortEdge"},
        {"TrappedValue", "unknown", "Unknown", "/Unknown"},
        {"PickTrayByPDFSize", "False", "false", "false"},
        {"NumCopies", "05", "5", "5"},
        {"NumCopies", "-1", "-1", ""},
        {"Lang", "en-US", "en-US", "(en-US)"},
        {"Lang", "x-private", "x-private", "(x-private)"},
        {"Lang", "ja JP", "ja JP", ""},
        {"Lang", "1a", "1a", ""},
        {"PrintPageRange", "1-2, 3", "1-2,3-3", "[1 2 3 3]"},
        {"PrintPageRange", "3-4", "3-4", ""},
        {"PrintPageRange", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Typed);
        const TProperty* property = row(c.Key);
        ASSERT_NE(property, nullptr);
        std::string text = c.Typed;
        std::string problem;
        // EntryValue rewrites the typed text in place into its checked form and returns the value
        // to store, or empty when refused. With 3 passed, the range 3-4 is refused, while 1-2, 3
        // is taken and normalized to 1-2,3-3.
        EXPECT_EQ(EntryValue(*property, text, 3, problem), c.Written);
        // Empty typed text gives an empty value with no problem, so a problem is expected exactly
        // when a non-empty entry yields nothing.
        EXPECT_EQ(problem.empty(), std::string(c.Written) != "" || std::string(c.Typed).empty()) << problem;
        if (problem.empty()) {
            EXPECT_EQ(text, c.Shown);
            if (*c.Written) {
                // Reading the written value back must give the text the check kept; for example,
                // /Simplex shows as Simplex.
                EXPECT_EQ(EntryText(*property, c.Written), c.Shown);
            }
        }
    }
}

TEST(PropertyTable, CustomEntriesOfAnInformationDictionary)
{
    // The standard keys and the non-string /Count are left out. The second /Company replaces the
    // first and its UTF-16 hex string is decoded, and the #20 escape in a name becomes a space.
    const std::vector<TPDFRawEntry> entries = {
        {"/Title", "(T)"}, {"/Company", "(Old)"},      {"/Trapped", "/True"}, {"/A#20B", "(spaced)"},
        {"/Count", "3"},   {"/Company", "<FEFF65B0>"}, {"/Producer", "(P)"},
    };
    const std::vector<std::pair<std::string, std::string>> expected = {{"A B", "spaced"}, {"Company", "新"}};
    EXPECT_EQ(CustomEntriesOf(entries), expected);
    // Each escaped byte becomes # plus two uppercase hex digits; space, # and / are escaped, and
    // é, which is two bytes in UTF-8, becomes #C3#A9.
    EXPECT_EQ(EncodeNameBytes("A B#/é"), "A#20B#23#2F#C3#A9");
    EXPECT_EQ(DecodeNameBytes("A#20B#23#2F#C3#A9"), "A B#/é");
    EXPECT_NE(CustomKeyProblem("ModDate"), "");
    EXPECT_EQ(CustomKeyProblem("会社"), "");
}

// The README's table of properties, one line per row as users read it: option, JSON key, where
// the value is stored. A row added to the table and not to the README fails here with its line.
TEST(PropertyTable, ReadmeListsEveryRow)
{
    // PARAVEL_SOURCE_DIR must point at the source tree; otherwise the read gives empty text and
    // the assertion stops the test.
    std::ifstream file(std::string(PARAVEL_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(readme.empty());
    // kNames is indexed by the numeric value of the TXmpField, so its order must follow the enum's
    // order.
    const auto twin = [](std::optional<TXmpField> field) -> std::string {
        if (!field)
            return "";
        static constexpr std::string_view kNames[] = {
            "dc:title",     "dc:creator",     "dc:description", "pdf:Keywords", "xmp:CreatorTool",
            "pdf:Producer", "xmp:CreateDate", "xmp:ModifyDate", "pdf:Trapped",  "xmp:MetadataDate"};
        return " (XMP `" + std::string(kNames[static_cast<size_t>(*field)]) + "`)";
    };
    for (const TProperty& property : Properties) {
        const std::string option = "--" + std::string(property.Option);
        // A Flag row is documented as a pair, the option and its --no- form; any other kind shows
        // its option followed by its argument.
        const std::string options = property.Kind == TPropertyKind::Flag
                                        ? "`" + option + "`, `--no-" + std::string(property.Option) + "`"
                                        : "`" + option + " " + std::string(property.Argument) + "`";
        const std::string group = property.Place == TPropertyPlace::Info      ? "info"
                                  : property.Place == TPropertyPlace::Catalog ? "catalog"
                                                                              : "view.ViewerPreferences";
        const std::string place = property.Place == TPropertyPlace::Info      ? "information dictionary"
                                  : property.Place == TPropertyPlace::Catalog ? "catalog"
                                                                              : "catalog's /ViewerPreferences";
        const std::string line = "| " + options + " | `" + group + "." + std::string(property.JsonKey) + "` | " +
                                 place + " `" + std::string(property.PdfKey) + "`" + twin(property.XmpTwin) + " |";
        // Because the newline is appended to the search, the README line must end right after its
        // closing bar.
        EXPECT_NE(readme.find(line + "\n"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace pdfparavel
