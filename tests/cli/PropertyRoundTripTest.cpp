// Every row of the property table through the command line: set, show --json, --dry-run,
// --from and --from-json, with the saved file checked by qpdf.

#include "Set.h"
#include "Show.h"

#include "app/PropertyTable.h"
#include "support/FixedClock.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace pdfparavel {
namespace {

using testing::MinimalPdf;
using testing::Quote;
using testing::RunCommand;
using testing::TempDir;
using testing::ToolAvailable;

struct CliRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

CliRun Set(const std::vector<std::string>& args)
{
    testing::FixedClock clock;
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.Status = cli::Set(args, out, err, &clock);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

nlohmann::json ShowJson(const std::string& path)
{
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::Show(path, true, out, err), 0) << err.str();
    return nlohmann::json::parse(out.str());
}

// Where show --json gives a row's value, as a dotted path and as a JSON pointer.
std::string FieldPath(const TProperty& property)
{
    const std::string group = property.Place == TPropertyPlace::Info ? "info" : "view.ViewerPreferences";
    return group + "." + std::string(property.JsonKey);
}

nlohmann::json::json_pointer Pointer(const TProperty& property)
{
    std::string pointer = "/" + FieldPath(property);
    for (char& c : pointer)
        if (c == '.')
            c = '/';
    return nlohmann::json::json_pointer(pointer);
}

// A value each kind takes on the command line, and what show --json then gives.
struct Sample {
    std::vector<std::string> Arguments;
    nlohmann::json Shown;
};

Sample SampleOf(const TProperty& property)
{
    const std::string option = "--" + std::string(property.Option);
    switch (property.Kind) {
    case TPropertyKind::Text: {
        const std::string text = "値 " + std::string(property.JsonKey) + " é";
        return {{option, text}, text};
    }
    case TPropertyKind::Date: return {{option, "2021.02.03 04:05:06"}, "20210203040506+09'00'"};
    case TPropertyKind::Flag: return {{option}, 1};
    case TPropertyKind::Choice:
        return {{option, std::string(property.Choices.back())}, static_cast<int>(property.Choices.size()) - 1};
    }
    return {};
}

TEST(PropertyRoundTrip, EveryRowIsSetShownPreviewedAndCopied)
{
    ASSERT_TRUE(ToolAvailable("qpdf"));
    for (const TProperty& property : Properties) {
        SCOPED_TRACE(std::string(property.JsonKey));
        TempDir dir;
        const std::string source = dir.Write("in.pdf", MinimalPdf("<< /Producer (P) >>"));
        const Sample sample = SampleOf(property);

        std::vector<std::string> args = {source, "-o", dir.File("set.pdf")};
        args.insert(args.end(), sample.Arguments.begin(), sample.Arguments.end());
        ASSERT_EQ(Set(args).Status, 0);
        const nlohmann::json shown = ShowJson(dir.File("set.pdf"));
        EXPECT_EQ(shown.at(Pointer(property)), sample.Shown);
        EXPECT_EQ(RunCommand("qpdf --check " + Quote(dir.File("set.pdf")) + " >/dev/null 2>&1").Status, 0);

        std::vector<std::string> dryRun = {"--dry-run", "--json", source};
        dryRun.insert(dryRun.end(), sample.Arguments.begin(), sample.Arguments.end());
        const CliRun preview = Set(dryRun);
        ASSERT_EQ(preview.Status, 0) << preview.Err;
        bool listed = false;
        const nlohmann::json previewed = nlohmann::json::parse(preview.Out);
        for (const auto& change : previewed["changes"])
            listed |= change["field"] == FieldPath(property) && change["after"] == sample.Shown;
        EXPECT_TRUE(listed) << preview.Out;

        ASSERT_EQ(Set({source, "-o", dir.File("from.pdf"), "--from", dir.File("set.pdf")}).Status, 0);
        EXPECT_EQ(ShowJson(dir.File("from.pdf")).at(Pointer(property)), sample.Shown);

        const std::string json = dir.Write("set.json", shown.dump());
        ASSERT_EQ(Set({source, "-o", dir.File("json.pdf"), "--from-json", json}).Status, 0);
        EXPECT_EQ(ShowJson(dir.File("json.pdf")).at(Pointer(property)), sample.Shown);
    }
}

}  // namespace
}  // namespace pdfparavel
