// Encrypted files through the command-line program, checked by qpdf, pdfinfo and pdf.js.

#include "support/EncryptedFixtures.h"
#include "support/PdfBuilder.h"
#include "support/Pdfjs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pdfparavel {
namespace {

using testing::EncryptionCase;
using testing::Quote;
using testing::RunCommand;

// The program under test is the built binary, found from the build directory given at compile
// time, so every command here runs the real executable rather than linking its code.
const std::string kCli = std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel-cli";
// The parentheses and non-ASCII characters make the saved title need escaping and a Unicode
// string; qpdf then reports it with its "u:" prefix, as checked below.
constexpr char kNewTitle[] = "Neu 題名 (2)";

// The lines of qpdf --show-encryption that name the revision and the methods.
std::string EncryptionFacts(const std::string& path, const std::string& password)
{
    // Output is parsed line by line; the password lets qpdf show the decrypted view of a file
    // whose user password is not empty.
    const auto shown = RunCommand("qpdf --show-encryption --password=" + Quote(password) + " " + Quote(path));
    std::string facts;
    size_t start = 0;
    // Each pass takes one line; on the last line without a newline, find gives npos and substr
    // takes the rest, and the next step ends the loop.
    while (start < shown.Output.size()) {
        const size_t end = shown.Output.find('\n', start);
        const std::string line = shown.Output.substr(start, end - start);
        // Only the revision line and the lines naming methods are kept, so two files compare equal
        // when those match even if other reported lines differ. For "R = 4\nstream encryption
        // method: AESv2\n" both lines are kept.
        if (line.starts_with("R = ") || line.find("encryption method") != std::string::npos)
            facts += line + "\n";
        start = end == std::string::npos ? shown.Output.size() : end + 1;
    }
    return facts;
}

// A command line with the exit status it must end with and a text its output must hold; run
// without PDFPARAVEL_PASSWORD unless the command sets it.
struct CommandCase {
    const char* Name;
    std::string Command;
    int Status;
    // A substring the combined output must contain; an empty text always matches.
    const char* Says;
};

// The array size is deduced, so callers pass a plain array of rows without a count.
template <size_t N>
void ExpectCommands(const CommandCase (&rows)[N])
{
    for (const CommandCase& row : rows) {
        SCOPED_TRACE(row.Name);
        // Removing the variable keeps a password exported in the tester's shell from opening the
        // file; 2>&1 puts error messages into Output, where Says is searched.
        const auto run = RunCommand("env -u PDFPARAVEL_PASSWORD " + row.Command + " 2>&1");
        EXPECT_EQ(run.Status, row.Status) << run.Output;
        EXPECT_NE(run.Output.find(row.Says), std::string::npos) << run.Output;
    }
}

class EncryptedCliTest : public ::testing::TestWithParam<EncryptionCase> {
protected:
    void SetUp() override
    {
        // An ASSERT failure in SetUp skips the test body, so a machine without qpdf fails each
        // instance at once instead of running half the checks.
        ASSERT_TRUE(testing::ToolAvailable("qpdf"));
        fixture_ = testing::MakeEncryptedFixture(dir_, GetParam());
    }

    testing::TempDir dir_;
    testing::EncryptedFixture fixture_;
};

TEST_P(EncryptedCliTest, SavedTitleReadsBackEncryptedTheSameWay)
{
    const EncryptionCase& row = GetParam();
    const std::string out = dir_.File("saved.pdf");
    // Saving with the owner password, so a fixture that restricts changes can still be saved; the
    // output then has to decrypt with the user password.
    const auto saved = RunCommand(kCli + " set " + Quote(fixture_.Path) + " -o " + Quote(out) + " --title " +
                                  Quote(kNewTitle) + " --password " + Quote(row.OwnerPassword) + " 2>&1");
    ASSERT_EQ(saved.Status, 0) << saved.Output;

    // The revision and methods of the saved file must match the source's, both read with the user
    // password.
    EXPECT_EQ(EncryptionFacts(out, row.UserPassword), EncryptionFacts(fixture_.Path, row.UserPassword));
    const auto checked = RunCommand("qpdf --check --password=" + Quote(row.UserPassword) + " " + Quote(out) + " 2>&1");
    EXPECT_EQ(checked.Status, 0) << checked.Output;
    const auto json = testing::FlattenJson(
        RunCommand("qpdf --json --json-key=qpdf --password=" + Quote(row.UserPassword) + " " + Quote(out)).Output);
    // In the flattened JSON, keys are joined with '|'. The trailer's /Info value is a reference
    // such as "5 0 R", which builds the key "qpdf|1|obj:5 0 R|value|/Title".
    const auto trailerInfo = json.find("qpdf|1|trailer|value|/Info");
    ASSERT_NE(trailerInfo, json.end());
    EXPECT_EQ(json.at("qpdf|1|obj:" + trailerInfo->second + "|value|/Title"), std::string("u:") + kNewTitle);
    // The file's permanent identifier, on which the key depends, is kept.
    EXPECT_EQ(json.at("qpdf|1|trailer|value|/ID|0"), fixture_.Value("trailer|value|/ID|0"));

    ASSERT_TRUE(testing::ToolAvailable("pdfinfo"));
    const auto info = RunCommand("pdfinfo -upw " + Quote(row.UserPassword) + " " + Quote(out) + " 2>&1");
    // pdfinfo pads its labels with spaces to a fixed column, so the whole padded label is searched
    // together with the title.
    EXPECT_NE(info.Output.find(std::string("Title:           ") + kNewTitle), std::string::npos) << info.Output;
    // Firefox's reader opens it with the same password and sees the new title.
    if (const auto pdfjs = testing::PdfjsFolder()) {
        EXPECT_EQ(testing::PdfjsValue(*pdfjs, out, "Title", row.UserPassword), kNewTitle);
        EXPECT_EQ(testing::PdfjsValue(*pdfjs, out, "EncryptFilterName", row.UserPassword), "Standard");
    }
    // The program's own report must name the same method and revision as the case and show the new
    // title.
    const auto shown = RunCommand(kCli + " show --json --password " + Quote(row.UserPassword) + " " + Quote(out));
    const auto ours = testing::FlattenJson(shown.Output);
    EXPECT_EQ(ours.at("encryption|method"), row.Method);
    EXPECT_EQ(ours.at("encryption|revision"), std::to_string(row.Revision));
    EXPECT_EQ(ours.at("info|Title"), kNewTitle);
}

// Each instance is named after its case's Name through TestName.
INSTANTIATE_TEST_SUITE_P(Fixtures, EncryptedCliTest, ::testing::ValuesIn(testing::EncryptionCases()),
                         [](const ::testing::TestParamInfo<EncryptionCase>& param) {
                             return testing::TestName(param.param.Name);
                         });

using testing::RestrictedCase;

// Readers skip stray bytes in a hexadecimal /ID string, and the key follows from the bytes they
// take: the saved file must keep those bytes as its permanent identifier, or nobody could
// decrypt it again.
TEST(EncryptedCliIdentifier, AStrayByteInTheIdentifierKeepsTheSavedFileReadable)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    for (const EncryptionCase& row : testing::EncryptionCases()) {
        // Only cases without a user password are used, because the commands below give no
        // password.
        if (std::string_view(row.UserPassword) != "")
            continue;
        SCOPED_TRACE(row.Name);
        testing::TempDir dir;
        const testing::EncryptedFixture fixture = testing::MakeEncryptedFixture(dir, row);
        std::string bytes = testing::ReadFileBytes(fixture.Path);
        // rfind finds the last /ID, the one in the newest trailer.
        const size_t id = bytes.rfind("/ID [<");
        ASSERT_NE(id, std::string::npos);
        // Six characters of "/ID [<" plus two hex digits put the stray quote after the first byte,
        // so "<0011…" becomes "<00'11…".
        bytes.insert(id + 8, "'");
        const std::string source = dir.Write("stray.pdf", bytes);
        const std::string out = dir.File("saved.pdf");
        const auto saved = RunCommand(kCli + " set " + Quote(source) + " -o " + Quote(out) + " --title " +
                                      Quote(kNewTitle) + " 2>&1");
        ASSERT_EQ(saved.Status, 0) << saved.Output;
        // Shown without a password, which an empty user password allows.
        const auto shown = RunCommand(kCli + " show --json " + Quote(out) + " 2>&1");
        EXPECT_EQ(testing::FlattenJson(shown.Output)["info|Title"], kNewTitle) << shown.Output;
        // qpdf warns about the kept stray byte of the old trailer, and decrypts the new title.
        const auto checked = RunCommand("qpdf --check " + Quote(out) + " 2>&1");
        // qpdf exits with 2 on errors and 3 on warnings, so the warning about the stray byte
        // passes while an error does not.
        EXPECT_NE(checked.Status, 2) << checked.Output;
        const auto json = testing::FlattenJson(RunCommand("qpdf --json --json-key=qpdf " + Quote(out)).Output);
        const auto trailerInfo = json.find("qpdf|1|trailer|value|/Info");
        ASSERT_NE(trailerInfo, json.end());
        EXPECT_EQ(json.at("qpdf|1|obj:" + trailerInfo->second + "|value|/Title"), std::string("u:") + kNewTitle);
    }
}

// The history commands open an encrypted file as show and set do, and take the password the
// same ways.
TEST(EncryptedCliPasswords, RevisionsAndRevertTakeThePassword)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    testing::TempDir dir;
    const auto fixture = testing::MakeEncryptedFixture(dir, RestrictedCase());
    const std::string file = Quote(fixture.Path);
    const std::string out = dir.File("first.pdf");
    // The environment row gives the owner password and the option rows the user password; a
    // missing value for --password is a usage error with status 2, not the status 1 of a locked
    // file.
    const CommandCase rows[] = {
        {"revisions, no password", kCli + " revisions " + file, 1, "パスワードで保護されたファイルです。"},
        {"revisions, option", kCli + " revisions --password user " + file, 0, "タイトル : Hello secret"},
        {"revisions, environment", "PDFPARAVEL_PASSWORD=owner " + kCli + " revisions " + file, 0,
         "タイトル : Hello secret"},
        {"revert, no password", kCli + " revert " + file + " --to 1 -o " + Quote(out), 1,
         "パスワードで保護されたファイルです。"},
        {"revert, option", kCli + " revert " + file + " --to 1 -o " + Quote(out) + " --password user", 0,
         "版 1 の終わりまでを書きました。"},
        {"revisions, option without its value", kCli + " revisions " + file + " --password", 2,
         "--password の値がありません。"},
    };
    ExpectCommands(rows);
    // The revert row must write exactly the fixture's bytes up to the end of revision 1, and here
    // that is the whole fixture.
    EXPECT_EQ(testing::ReadFileBytes(out), testing::ReadFileBytes(fixture.Path));
}

// Objects kept in object streams are encrypted with their stream: without the password such a
// file is reported as encrypted, not as broken data; with it, a save passes its own check of
// the saved file, which reads it back with that password.
TEST(EncryptedCliObjectStreams, AskForThePasswordAndSaveWithIt)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    for (const EncryptionCase& row : testing::EncryptionCases()) {
        // Cases with an empty user password open without one, so the refusal checked below could
        // not happen; they are skipped.
        if (std::string_view(row.UserPassword).empty())
            continue;
        SCOPED_TRACE(row.Name);
        testing::TempDir dir;
        const auto fixture = testing::MakeEncryptedFixture(dir, row, std::nullopt, true);
        // Guard that the fixture really holds objects in object streams: qpdf lists such entries
        // as compressed.
        ASSERT_NE(RunCommand("qpdf --show-xref --password=owner " + Quote(fixture.Path)).Output.find("compressed"),
                  std::string::npos);
        const auto refused =
            RunCommand("env -u PDFPARAVEL_PASSWORD " + kCli + " show --json " + Quote(fixture.Path) + " 2>/dev/null");
        EXPECT_EQ(refused.Status, 1);
        EXPECT_EQ(testing::FlattenJson(refused.Output)["exitReason"], "encrypted") << refused.Output;

        const std::string out = dir.File("saved.pdf");
        const auto saved = RunCommand(kCli + " set " + Quote(fixture.Path) + " -o " + Quote(out) + " --title " +
                                      Quote(kNewTitle) + " --password " + Quote(row.OwnerPassword) + " 2>&1");
        ASSERT_EQ(saved.Status, 0) << saved.Output;
        const auto checked =
            RunCommand("qpdf --check --password=" + Quote(row.UserPassword) + " " + Quote(out) + " 2>&1");
        EXPECT_EQ(checked.Status, 0) << checked.Output;
        const auto shown = RunCommand(kCli + " show --json --password " + Quote(row.UserPassword) + " " + Quote(out));
        EXPECT_EQ(testing::FlattenJson(shown.Output)["info|Title"], kNewTitle) << shown.Output;
    }
}

TEST(EncryptedCliPasswords, EveryWayOfGivingThePasswordOpensAndAWrongOneIsSaid)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    testing::TempDir dir;
    const auto fixture = testing::MakeEncryptedFixture(dir, RestrictedCase());
    const std::string file = Quote(fixture.Path);
    // The file ends with a newline; the descriptor row feeds it through descriptor 3 by the
    // shell's 3< redirection.
    const std::string passwordFile = dir.Write("password.txt", "user\n");
    // Standard input comes from /dev/null in the no-password row, so the command cannot wait on
    // the terminal; --password-fd with a non-number is a usage error with status 2.
    const CommandCase rows[] = {
        {"option", kCli + " show --password user " + file, 0, "Hello secret"},
        {"descriptor", kCli + " show --password-fd 3 " + file + " 3<" + Quote(passwordFile), 0, "Hello secret"},
        {"environment", "PDFPARAVEL_PASSWORD=owner " + kCli + " show " + file, 0, "所有者パスワードで開いた : はい"},
        {"none, standard input left alone", kCli + " show " + file + " </dev/null", 1,
         "パスワードで保護されたファイルです。開くにはパスワードが必要です。"},
        {"wrong", kCli + " show --password guess " + file, 1, "パスワードが正しくありません。"},
        {"bad descriptor", kCli + " show --password-fd x " + file, 2, "--password-fd の値が不正です: x"},
    };
    ExpectCommands(rows);
}

TEST(EncryptedCliPasswords, ChangesTheOwnerDeniedNeedTheOwnerPasswordOrAnExplicitOverride)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    testing::TempDir dir;
    const auto fixture = testing::MakeEncryptedFixture(dir, RestrictedCase());
    struct Row {
        const char* Name;
        const char* Options;
        int Status;
        const char* Says;
    };
    // The owner row expects an empty text, which always matches; only its status and the written
    // file are checked.
    const Row rows[] = {
        {"user password", "--password user", 1, "この文書は作成者の設定により変更が禁止されています。"},
        {"owner password", "--password owner", 0, ""},
        {"override, reported", "--password user --ignore-permissions", 0, "--ignore-permissions により保存しました。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string out = dir.File("out.pdf");
        // The output is deleted before each row, so the existence check below reflects this row's
        // run and not a file left by an earlier one.
        std::filesystem::remove(out);
        const auto run = RunCommand(kCli + " set " + Quote(fixture.Path) + " -o " + Quote(out) + " --title T " +
                                    row.Options + " 2>&1");
        EXPECT_EQ(run.Status, row.Status) << run.Output;
        EXPECT_NE(run.Output.find(row.Says), std::string::npos) << run.Output;
        // A file must be written exactly when the command succeeds; a refused change leaves no
        // output.
        EXPECT_EQ(std::filesystem::exists(out), row.Status == 0);
    }
}

// Only the program under test reads these files, so no external tool is required.
TEST(EncryptedCliPasswords, HandlersThisProgramCannotUseAreNamed)
{
    testing::TempDir dir;
    struct Row {
        const char* Name;
        const char* Encrypt;
        const char* Says;
    };
    const Row rows[] = {
        {"certificate", "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 >>",
         "公開鍵（証明書）で暗号化されたファイル（/Adobe.PubSec）には対応していません。"},
        {"unknown handler", "<< /Filter /FOPN_foweb /V 1 >>",
         "未対応のセキュリティハンドラ（/FOPN_foweb）で暗号化されたファイルです。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Object 4 is the /Encrypt dictionary of each row, referenced from the trailer; the rest
        // of the document is the same minimal one-page file for both rows.
        const std::string path = dir.Write(
            "handler.pdf", testing::PdfTemplate::Build(
                               "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                               "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                               "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
                               "{{obj 4 0}}\n" +
                               std::string(row.Encrypt) +
                               "\nendobj\n{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R "
                               "/ID [<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>] >>\n"
                               "{{startxref}}\n%%EOF\n"));
        // Standard error is discarded so the JSON on standard output can be parsed.
        const auto run = RunCommand(kCli + " show --json " + Quote(path) + " 2>/dev/null");
        EXPECT_EQ(run.Status, 1);
        const auto json = testing::FlattenJson(run.Output);
        // The whole error message must match, including the handler name taken from /Filter.
        EXPECT_EQ(json.at("error"), row.Says);
        EXPECT_EQ(json.at("exitReason"), "encrypted");
    }
}

}  // namespace
}  // namespace pdfparavel
