#include "app/PropertyTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace pdfparavel {
namespace {

// Each row names one key, one option and one control, and has what its kind needs.
TEST(PropertyTable, RowsAreDistinctAndComplete)
{
    std::set<std::pair<TPropertyPlace, std::string_view>> jsonKeys;
    std::set<std::pair<TPropertyPlace, std::string_view>> pdfKeys;
    std::set<std::string_view> options;
    for (const TProperty& property : Properties) {
        SCOPED_TRACE(std::string(property.JsonKey));
        EXPECT_TRUE(jsonKeys.emplace(property.Place, property.JsonKey).second);
        EXPECT_TRUE(pdfKeys.emplace(property.Place, property.PdfKey).second);
        EXPECT_TRUE(options.insert(property.Option).second);
        EXPECT_EQ(property.PdfKey, "/" + std::string(property.JsonKey));
        EXPECT_FALSE(property.Help.empty());
        EXPECT_FALSE(property.ShowLabel.empty());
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
        }
        EXPECT_EQ(property.Place == TPropertyPlace::Info, property.Change != nullptr);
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

}  // namespace
}  // namespace pdfparavel
