// The window's password questions: opening an encrypted file and saving one whose owner
// denies changes, answered by a fake desktop.

#include "app/MainFormLogic.h"

#include "FakeShell.h"
#include "platform/Errors.h"
#include "support/EncryptedFixtures.h"
#include "support/FixedClock.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace pdfparavel {
namespace {

using testing::RestrictedCase;

// Collects the password prompts from the fake shell's log. Each one is logged as "password: " (10
// characters) followed by the request kind, which is what is kept.
std::vector<std::string> PasswordQuestions(const testing::FakeShell& shell)
{
    std::vector<std::string> asked;
    for (const std::string& entry : shell.Log) {
        if (entry.starts_with("password: "))
            asked.push_back(entry.substr(10));
    }
    return asked;
}

// The request kinds as decimal text, to compare against the numbers the log records.
const std::string kOpen = std::to_string(static_cast<int>(TPasswordRequest::Open));
const std::string kOpenAgain = std::to_string(static_cast<int>(TPasswordRequest::OpenAgain));
const std::string kOwner = std::to_string(static_cast<int>(TPasswordRequest::Owner));
const std::string kOwnerAgain = std::to_string(static_cast<int>(TPasswordRequest::OwnerAgain));

TEST(PasswordFlowTest, OpenAsksUntilThePasswordFitsOrTheUserGivesUp)
{
    // Making the encrypted fixtures needs the qpdf tool, and the test stops at once without it.
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    testing::TempDir dir;
    const auto fixture = testing::MakeEncryptedFixture(dir, RestrictedCase());
    struct Row {
        const char* Name;
        std::deque<std::string> Answers;
        TOpenOutcome Outcome;
        std::vector<std::string> Asked;
        std::string Failure;
    };
    // A prompt the user cancels closes quietly; the reason stays for a caller without dialogs.
    const Row rows[] = {
        {"cancelled", {}, TOpenOutcome::Encrypted, {kOpen}, "パスワードで保護されたファイルです。開くにはパスワードが必要です。"},
        {"wrong, then right", {"guess", "user"}, TOpenOutcome::Shown, {kOpen, kOpenAgain}, ""},
        {"owner password", {"owner"}, TOpenOutcome::Shown, {kOpen}, ""},
        {"wrong, then cancelled", {"guess"}, TOpenOutcome::Encrypted, {kOpen, kOpenAgain}, "パスワードが正しくありません。"},
    };
    // A cancel after a wrong answer leaves the wrong-password reason rather than the generic
    // encrypted one. The owner password alone opens the file at the first prompt.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        testing::FakeShell shell;
        shell.PasswordAnswers = row.Answers;
        testing::FixedClock clock;
        TMainFormLogic logic(shell, &clock);
        EXPECT_EQ(logic.OpenDocument(fixture.Path), row.Outcome);
        EXPECT_EQ(PasswordQuestions(shell), row.Asked);
        // Even a failed open shows no error dialog; the reason is kept only in OpenFailure.
        EXPECT_TRUE(shell.Errors.empty());
        EXPECT_EQ(logic.OpenFailure(), row.Failure);
        // The title field and the save button are filled only when the document is shown.
        EXPECT_EQ(logic.State().Edit3, row.Outcome == TOpenOutcome::Shown ? "Hello secret" : "");
        EXPECT_EQ(logic.State().Button3Enabled, row.Outcome == TOpenOutcome::Shown);
    }
}

// A cancelled password prompt leaves the shown document open, edits and all.
TEST(PasswordFlowTest, CancelledPromptKeepsThePreviousDocument)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    testing::TempDir dir;
    const auto fixture = testing::MakeEncryptedFixture(dir, RestrictedCase());
    testing::FakeShell shell;
    testing::FixedClock clock;
    TMainFormLogic logic(shell, &clock);
    ASSERT_EQ(logic.OpenDocument(dir.Write("plain.pdf", testing::MinimalPdf("<< /Title (Plain) >>"))),
              TOpenOutcome::Shown);
    logic.State().Edit3 = "Edited";
    logic.RefreshCaption();
    // The whole state is copied before the second open so the cancelled prompt can be shown to
    // change nothing, caption and edits included.
    const TMainFormState before = logic.State();
    EXPECT_EQ(logic.OpenDocument(fixture.Path), TOpenOutcome::Encrypted);
    EXPECT_EQ(logic.State(), before);
    EXPECT_TRUE(shell.Errors.empty());
    // The analyst still holds the plain file, not the encrypted one.
    EXPECT_EQ(logic.Analyst()->FileName(), dir.File("plain.pdf"));
}

// The saved file reopens with the password that opened its source: no second prompt.
TEST(PasswordFlowTest, SaveReopensWithThePasswordGiven)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    testing::TempDir dir;
    const auto fixture = testing::MakeEncryptedFixture(dir, RestrictedCase());
    testing::FakeShell shell;
    testing::FixedClock clock;
    TMainFormLogic logic(shell, &clock);
    // The first answer opens the file with the user password, and the second answers the owner
    // prompt that the save raises.
    shell.PasswordAnswers = {"user", "owner"};
    ASSERT_EQ(logic.OpenDocument(fixture.Path), TOpenOutcome::Shown);
    // Opened with only the user password, the status reports that changes are denied.
    EXPECT_EQ(logic.State().Status, message::kChangesDeniedStatus);
    logic.State().Edit3 = "Changed";
    shell.SaveAnswers = {dir.File("saved.pdf")};
    logic.Button3Click();
    EXPECT_EQ(PasswordQuestions(shell), (std::vector<std::string>{kOpen, kOwner}));
    EXPECT_EQ(logic.State().Edit3, "Changed");
    EXPECT_EQ(logic.Analyst()->FileName(), dir.File("saved.pdf"));
    // (What follows, if anything, is about old values the save could not blank.)
    EXPECT_EQ(logic.State().Status.rfind("「saved.pdf」に保存しました。", 0), 0u) << logic.State().Status;
    // Opened with the owner's password, the saved file allows the next save without asking.
    logic.State().Edit3 = "Again";
    shell.SaveAnswers = {dir.File("saved.pdf")};
    // Saving again to the reopened file adds no prompt, so the count stays at two.
    logic.Button3Click();
    EXPECT_EQ(PasswordQuestions(shell).size(), 2u);
}

TEST(PasswordFlowTest, SavingWhatTheOwnerDeniedAsksForTheOwnerPassword)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    testing::TempDir dir;
    const auto fixture = testing::MakeEncryptedFixture(dir, RestrictedCase());
    struct Row {
        const char* Name;
        std::deque<std::string> Answers;
        bool Saved;
        std::vector<std::string> Asked;
    };
    const Row rows[] = {
        {"cancelled", {}, false, {kOpen, kOwner}},
        {"user password again, then the owner's", {"user", "owner"}, true, {kOpen, kOwner, kOwnerAgain}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        testing::FakeShell shell;
        // "user" is queued first so the opening prompt consumes it and each row's answers go only
        // to the save.
        shell.PasswordAnswers = {"user"};
        shell.PasswordAnswers.insert(shell.PasswordAnswers.end(), row.Answers.begin(), row.Answers.end());
        testing::FixedClock clock;
        TMainFormLogic logic(shell, &clock);
        ASSERT_EQ(logic.OpenDocument(fixture.Path), TOpenOutcome::Shown);
        logic.State().Edit3 = "Changed";
        const std::string out = dir.File("saved.pdf");
        // The old output is removed so the existence check reflects this row alone.
        std::filesystem::remove(out);
        if (row.Saved) {
            EXPECT_EQ(logic.SaveAs(out), TSaveOutcome::Saved);
        } else {
            // A cancelled owner prompt is not a save outcome: SaveAs throws EPdfError with the
            // modify-denied message.
            try {
                logic.SaveAs(out);
                ADD_FAILURE() << "saved";
            } catch (const EPdfError& error) {
                EXPECT_EQ(error.what(), message::kModifyDenied);
            }
        }
        EXPECT_EQ(std::filesystem::exists(out), row.Saved);
        EXPECT_EQ(PasswordQuestions(shell), row.Asked);
    }
}

// A named destination of an encrypted file: the name and the tree's strings are decrypted
// before they are compared, in the file and in object streams, for every method.
TEST(PasswordFlowTest, NamedDestinationOfAnEncryptedFileShowsItsPage)
{
    // The open action names the destination "intro", which uses an XYZ zoom of 0.66 with null left
    // and top. A second entry "a" shares the name tree.
    testing::TempDir dir;
    const std::string source = testing::MinimalPdf(
        "<< /Title (Named) >>",
        "/OpenAction (intro) /Names << /Dests << /Names [(a) [3 0 R /Fit] (intro) [5 0 R /XYZ null null 0.66]] >> >>",
        4);
    for (const testing::EncryptionCase& row : testing::EncryptionCases()) {
        // Each encryption case is checked both with plain objects and with object streams.
        for (const bool objectStreams : {false, true}) {
            SCOPED_TRACE(std::string(row.Name) + (objectStreams ? ", object streams" : ""));
            const auto fixture = testing::MakeEncryptedFixture(dir, row, source, objectStreams);
            testing::FakeShell shell;
            testing::FixedClock clock;
            TMainFormLogic logic(shell, &clock);
            // The owner password is set before opening, so no prompt is needed.
            logic.SetOpenPassword(std::string(row.OwnerPassword));
            ASSERT_EQ(logic.OpenDocument(fixture.Path), TOpenOutcome::Shown);
            EXPECT_EQ(logic.State().Edit1, "3");
            EXPECT_EQ(logic.State().ComboBox4, ZoomExtraIndex);
            // The 0.66 zoom matches no list entry, so it appears as the extra item "66%".
            EXPECT_EQ(logic.State().ComboBox4Extra, "66%");
            EXPECT_EQ(logic.State().Edit1Hint, "名前付きの移動先「intro」のページ");
        }
    }
}

}  // namespace
}  // namespace pdfparavel
