// Saving a signed file keeps every signed byte, checked by pdfsig; a certification
// that allows no change stops the save unless it is forced.

#include "CliBinary.h"
#include "Json.h"
#include "SignedFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace pdfparavel {
namespace {

using cli::Json;
using testing::Cli;
using testing::CliRun;
using testing::ReadFileBytes;
using testing::TempDir;

// Makes a signed fixture of each signature kind, then checks with pdfsig and the show command that
// it holds one valid signature on revision 1. It then saves a title change into the file in place.
// A certification that forbids changes must stop the save unless --force is given; the other kinds
// must save and keep pdfsig's verdict. Either way, the saved file must begin with every original
// byte, and show and revisions must report a second, unsigned revision after the signed one.
constexpr std::string_view kValid = "Signature is Valid.";

// Counts pdfsig's valid verdicts in its report, with errors merged in. A report with one valid and
// one invalid signature gives 1.
size_t ValidSignatures(const std::string& path)
{
    const std::string report = testing::RunCommand("pdfsig '" + path + "' 2>&1").Output;
    size_t count = 0;
    for (size_t at = report.find(kValid); at != std::string::npos; at = report.find(kValid, at + 1))
        ++count;
    return count;
}

// certification goes to MakeSignedPdf: 0 for approval, otherwise the DocMDP level.
// refusedUnlessForced says whether a plain save must fail.
struct SignedCase {
    const char* name;
    int certification;
    bool refusedUnlessForced;
};

class CliSignatures : public ::testing::TestWithParam<SignedCase> {};

TEST_P(CliSignatures, SaveKeepsSignaturesValidOrIsRefusedForACertificationThatForbidsIt)
{
    ASSERT_TRUE(testing::ToolAvailable("pdfsig"));
    const SignedCase& c = GetParam();
    TempDir dir;
    std::string why;
    const auto path = testing::MakeSignedPdf(dir, "signed.pdf", c.certification, why);
    ASSERT_TRUE(path) << why;
    // The fixture must verify before the save, so a later failure points at the save.
    ASSERT_EQ(ValidSignatures(*path), 1u) << "the fixture itself is not validly signed";
    const std::string original = ReadFileBytes(*path);

    const Json before = Json::parse(Cli(dir, {"show", "--json", *path}).Output)["signatures"];
    EXPECT_EQ(before["count"], 1);
    EXPECT_EQ(before["certification"], c.certification);
    EXPECT_EQ(before["items"][0]["revision"], 1);
    EXPECT_FALSE(before["items"][0]["laterRevisions"].get<bool>());

    // With no -o, the change is saved into the signed file itself.
    const CliRun save = Cli(dir, {"set", *path, "--title", "Changed"});
    if (c.refusedUnlessForced) {
        EXPECT_EQ(save.Status, 1);
        EXPECT_NE(save.Err.find("証明署名"), std::string::npos) << save.Err;
        EXPECT_NE(save.Err.find("--force"), std::string::npos) << save.Err;
        // A refused save leaves the file byte for byte as it was.
        EXPECT_EQ(ReadFileBytes(*path), original);
        // The forced save goes through even though the certification forbids it, and the checks
        // below apply to it as well.
        const CliRun forced = Cli(dir, {"set", *path, "--title", "Changed", "--force"});
        ASSERT_EQ(forced.Status, 0) << forced.Err;
    } else {
        ASSERT_EQ(save.Status, 0) << save.Err;
        EXPECT_NE(save.Output.find("署名はそれぞれが署名した版について有効なままです"), std::string::npos)
            << save.Output;
        EXPECT_EQ(ValidSignatures(*path), 1u) << testing::RunCommand("pdfsig '" + *path + "' 2>&1").Output;
    }
    const std::string saved = ReadFileBytes(*path);
    // compare gives 0 only when the saved file begins with all original bytes, so the save
    // appended and changed no signed byte.
    EXPECT_EQ(saved.compare(0, original.size(), original), 0) << "a signed byte changed";

    const Json after = Json::parse(Cli(dir, {"show", "--json", *path}).Output)["signatures"];
    EXPECT_EQ(after["items"][0]["revision"], 1);
    EXPECT_TRUE(after["items"][0]["laterRevisions"].get<bool>());
    const Json revisions = Json::parse(Cli(dir, {"revisions", "--json", *path}).Output)["revisions"];
    // Exactly two revisions: the signed original and the appended one.
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_TRUE(revisions[0]["signed"].get<bool>());
    EXPECT_FALSE(revisions[1]["signed"].get<bool>());
}

// Levels 0 and 2 allow the title change, while level 1 refuses it without --force. Each instance
// is named after its row.
INSTANTIATE_TEST_SUITE_P(Kinds, CliSignatures,
                         ::testing::Values(SignedCase{"approval", 0, false},
                                           SignedCase{"certified_no_changes", 1, true},
                                           SignedCase{"certified_form_filling", 2, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace pdfparavel
