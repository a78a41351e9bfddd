/*
 * Tests saving an edited PDF as an incremental update: the output must start with the source's
 * bytes, append a new information object and satisfy qpdf, pdfinfo-style field reads and this
 * library's own reader. Most tests build a source with MinimalPdf or PdfTemplate in a TempDir and
 * pass it through SaveFile with an edit such as NewTitle. They then read the result back through
 * several readers. Refusal and failure tests check the exact message and that the target and its
 * folder are left as they were. A parameterised suite checks that every value not chosen for
 * change reads back unchanged.
 */
#include "WriterTesting.h"

#include "model/PDFInfo.h"
#include "model/PDFView.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <functional>

namespace pdfparavel {
namespace {

using namespace testing;

// Expected message for every target that is the source itself or reaches it through a symbolic or
// hard link.
constexpr std::string_view kInUse = "このファイルは使用中です。別名で保存してください。";

using Edit = std::function<void(TPDFParavel&)>;

// The default edit: with the loaded values otherwise kept, only the title differs, so the update
// must carry a new information object.
void NewTitle(TPDFParavel& writer)
{
    writer.DocInfo.Title = "New Title";
}

// Opens `source` and saves it to `target` with the loaded values after `edit`.
TBlankResult SaveFile(const std::string& source, const std::string& target, const Edit& edit)
{
    // LoadWriter copies the analyst's values into the writer before `edit` runs, so the edit
    // overrides loaded values rather than being overwritten by them.
    TPDFAnalyst analyst;
    analyst.Open(source);
    TPDFParavel writer;
    LoadWriter(writer, analyst);
    edit(writer);
    return writer.Save(analyst, target);
}

// Where the source's information object stands and how long it is.
struct ObjectRange {
    // -1 means no information object was found, which ExpectSourcePrefix reads as nothing blanked.
    int64_t Offset = -1;
    int64_t Length = 0;
};

ObjectRange InfoRange(const std::string& path)
{
    TPDFAnalyst analyst;
    analyst.Open(path);
    // A source without a usable information object yields the default range, so the prefix check
    // then compares every byte.
    if (!analyst.IsValidId(analyst.InfoId()))
        return {};
    return {analyst.ObjectOffsets()[static_cast<size_t>(analyst.InfoId())], analyst.GetObjectSize(analyst.InfoId())};
}

// The output begins with the source's bytes; only the old information object may differ.
void ExpectSourcePrefix(const std::string& source, const std::string& output, ObjectRange blanked)
{
    // The update is appended, so the output must be strictly longer; on failure ASSERT returns
    // from this helper before the loop indexes past the output.
    ASSERT_GT(output.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        // A byte is exempt when it lies in [Offset, Offset + Length); with Offset 100 and Length
        // 40, bytes 100 to 139 may differ.
        const bool inBlank = blanked.Offset >= 0 && static_cast<int64_t>(i) >= blanked.Offset &&
                             static_cast<int64_t>(i) < blanked.Offset + blanked.Length;
        if (!inBlank && source[i] != output[i]) {
            ADD_FAILURE() << "byte " << i << " of the source changed";
            // Only the first differing byte is reported, so a shifted output gives one failure
            // instead of thousands.
            return;
        }
    }
}

// The title as our own reader reads it back.
std::string ReadTitle(const std::string& path)
{
    TPDFAnalyst analyst;
    analyst.Open(path);
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    return info.Title;
}

TEST(SaveTest, WritesTheSourceThenAnUpdateThatOtherReadersAccept)
{
    TempDir folder;
    const std::string source =
        folder.Write("in.pdf", MinimalPdf("<< /Title (Old) /Author (Me) /Producer (P) >>", "", 2));
    const std::string target = folder.File("out.pdf");
    // The source has an information object, so the old one is expected to be blanked rather than
    // absent.
    EXPECT_EQ(SaveFile(source, target, NewTitle), TBlankResult::Blanked);

    const std::string input = ReadFileBytes(source);
    const std::string output = ReadFileBytes(target);
    const ObjectRange info = InfoRange(source);
    ExpectSourcePrefix(input, output, info);
    // The blanked object keeps its exact length: "5 0 obj\n<<\n" is 11 bytes and "\n>>\nendobj" is
    // 10, so the rest is spaces; a 60-byte object gets 39 spaces.
    EXPECT_EQ(output.substr(static_cast<size_t>(info.Offset), static_cast<size_t>(info.Length)),
              "5 0 obj\n<<\n" + std::string(static_cast<size_t>(info.Length) - 21, ' ') + "\n>>\nendobj");
    // The first appended object directly follows the last source byte and is numbered 6, one past
    // the source's information object.
    EXPECT_EQ(output.substr(input.size(), 8), "6 0 obj\n");
    ExpectQpdfAccepts(target);
    EXPECT_EQ(PdfInfoField(target, "Title"), "New Title");
    // The author is not edited, so the new information object must carry it over from the old one.
    EXPECT_EQ(PdfInfoField(target, "Author"), "Me");
    EXPECT_EQ(PdfInfoField(target, "Pages"), "2");
    EXPECT_EQ(ReadTitle(target), "New Title");
    TPDFAnalyst reread;
    reread.Open(target);
    EXPECT_EQ(reread.PageCount(), 2);
    // No temporary file may be left beside the output.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"in.pdf", "out.pdf"}));
}

// Nesting is counted, never recursed into, anywhere a value is stepped over: a depth far
// beyond any real file in the catalog, the information and a page is read, kept and saved.
TEST(SaveTest, DeeplyNestedValuesAreKeptAndDoNotStopTheSave)
{
    constexpr size_t kDepth = 200'000;
    // Each level adds one '[' and one ']', so this is 400,000 brackets around a single string.
    const std::string arrays = "/Deep " + std::string(kDepth, '[') + "(x)" + std::string(kDepth, ']');
    std::string dictionaries = "/Nested ";
    for (size_t i = 0; i < kDepth; ++i)
        dictionaries += "<</A";
    // Every "<<" needs two '>' characters to close, hence twice the depth; at depth 2 the text is
    // "<</A<</A 1>>>>".
    dictionaries += " 1" + std::string(kDepth * 2, '>');
    TempDir folder;
    const std::string source =
        folder.Write("in.pdf", MinimalPdf("<< " + arrays + " " + dictionaries + " /Title (Old) /Author (Me) >>",
                                          arrays + " " + dictionaries + " /PageMode /UseOutlines", 2));
    const std::string target = folder.File("out.pdf");
    SaveFile(source, target, NewTitle);
    EXPECT_EQ(ReadTitle(target), "New Title");
    TPDFAnalyst reread;
    reread.Open(target);
    TPDFDocInfo info;
    info.LoadFromAnalyst(&reread, true);
    EXPECT_EQ(info.Author, "Me");
    TPDFDocView view;
    view.LoadFromAnalyst(&reread);
    EXPECT_EQ(view.PageMode, 2);
    const std::string output = ReadFileBytes(target);
    // The search starts past the source's length, so the deep array must appear again in the
    // appended part and not only in the copied source bytes.
    EXPECT_NE(output.find(arrays, ReadFileBytes(source).size()), std::string::npos) << "catalog value not kept";
}

// A value that never ends would take the object's "endobj" along into the new information.
TEST(SaveTest, AnInformationDictionaryNotReadWholeIsOnlyEverStartedAfresh)
{
    // An unterminated hex string and an unterminated literal string; neither the value nor the
    // dictionary is ever closed.
    for (const std::string_view value : {"<01 02", "(open"}) {
        SCOPED_TRACE(value);
        TempDir folder;
        const std::string source =
            folder.Write("in.pdf", MinimalPdf("<< /Title (Old) /Producer " + std::string(value)));
        const std::string target = folder.File("out.pdf");
        // Keeping the old entries would keep only those that could be read.
        EXPECT_EQ(ErrorMessageOf([&] { SaveFile(source, target, NewTitle); }),
                  "文書情報を最後まで読み込めなかったため、保存すると読めなかった値が失われます。"
                  "文書情報を空から作り直す場合だけ保存できます。");
        // The refused save must not create the target.
        EXPECT_FALSE(std::filesystem::exists(target));
        SaveFile(source, target, [](TPDFParavel& writer) {
            NewTitle(writer);
            // Dropping the other entries builds the information dictionary from scratch, which is
            // the only form of this save that is allowed.
            writer.Changes.KeepOtherInfoEntries = false;
        });
        // The source's own damage stays where it was, as qpdf's warnings about it.
        ExpectQpdfAccepts(target, true);
        EXPECT_EQ(ReadTitle(target), "New Title");
        const std::string update = ReadFileBytes(target).substr(ReadFileBytes(source).size());
        // The unreadable value must not reach the appended update, whatever qpdf reports about the
        // copied source bytes.
        EXPECT_EQ(update.find(value), std::string::npos) << update;
    }
}

TEST(SaveTest, SavingTwiceGivesTheSameBytesAndTheOutputSavesAgain)
{
    TempDir folder;
    const std::string source = folder.Write("in.pdf", MinimalPdf());
    TPDFAnalyst analyst;
    analyst.Open(source);
    TPDFParavel writer;
    LoadWriter(writer, analyst);
    NewTitle(writer);
    writer.Save(analyst, folder.File("a.pdf"));
    // The writer must hold no memory manager after a save, so a second save with the same writer
    // and analyst starts from the same state.
    EXPECT_EQ(writer.MemManager, nullptr);
    writer.Save(analyst, folder.File("b.pdf"));
    // The two saves of one writer must produce byte-for-byte identical files.
    EXPECT_EQ(ReadFileBytes(folder.File("a.pdf")), ReadFileBytes(folder.File("b.pdf")));

    // a.pdf already holds one appended update, so this checks that an output can itself be the
    // source of a further update.
    SaveFile(folder.File("a.pdf"), folder.File("c.pdf"), [](TPDFParavel& w) { w.DocInfo.Title = "Third"; });
    ExpectQpdfAccepts(folder.File("c.pdf"));
    EXPECT_EQ(PdfInfoField(folder.File("c.pdf"), "Title"), "Third");
    EXPECT_EQ(ReadTitle(folder.File("c.pdf")), "Third");
    // c.pdf must begin with a.pdf's bytes; only a.pdf's current information object, the one
    // appended by the first save, may be blanked.
    ExpectSourcePrefix(ReadFileBytes(folder.File("a.pdf")), ReadFileBytes(folder.File("c.pdf")),
                       InfoRange(folder.File("a.pdf")));
}

TEST(SaveTest, ASourceWithoutALineEndAfterItsEndMarkerGetsOne)
{
    TempDir folder;
    std::string pdf = MinimalPdf();
    // Drops the final newline so that the source ends exactly at "%%EOF".
    pdf.pop_back();
    const std::string source = folder.Write("in.pdf", pdf);
    SaveFile(source, folder.File("out.pdf"), NewTitle);
    const std::string output = ReadFileBytes(folder.File("out.pdf"));
    // The slice starts at "%%EOF", which is 5 bytes before the shortened end; the 16 bytes show
    // that one newline was inserted and the new object follows at once.
    EXPECT_EQ(output.substr(pdf.size() - 5, 16), "%%EOF\n5 0 obj\n<<");
    ExpectQpdfAccepts(folder.File("out.pdf"));
    EXPECT_EQ(PdfInfoField(folder.File("out.pdf"), "Title"), "New Title");
}

TEST(SaveTest, TheHeaderIsLeftAsItStands)
{
    TempDir folder;
    // The header argument gives the unusual header "%PDF- 1.4", with a space before the version.
    std::string pdf = MinimalPdf("<< /Title (Old) >>", "", 1, " 1.4");
    const std::string source = folder.Write("in.pdf", pdf);
    SaveFile(source, folder.File("out.pdf"), NewTitle);
    // Ten bytes cover the nine-byte header and its newline; the writer must not rewrite the
    // header.
    EXPECT_EQ(ReadFileBytes(folder.File("out.pdf")).substr(0, 10), "%PDF- 1.4\n");
}

TEST(SaveTest, TheFileIdentifierSurvives)
{
    TempDir folder;
    const std::string id = "/ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]";
    const std::string source = folder.Write(
        "in.pdf", PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                     "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                                     "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
                                     "{{xref}}trailer\n<< /Size 4 /Root 1 0 R " +
                                     id + " >>\n{{startxref}}\n%%EOF\n"));
    // The trailer has no /Info entry, so there is nothing to blank.
    EXPECT_EQ(SaveFile(source, folder.File("out.pdf"), NewTitle), TBlankResult::NoOldInfo);
    ExpectQpdfAccepts(folder.File("out.pdf"));
    TPDFAnalyst reread;
    reread.Open(folder.File("out.pdf"));
    const std::string& newId = reread.TrailerId();
    // The first 36 characters, "[<", 32 hex digits, "> ", hold the first identifier, which must be
    // kept; the second identifier must be changed.
    EXPECT_EQ(newId.substr(0, 36), "[<0123456789ABCDEF0123456789ABCDEF> ");
    EXPECT_NE(newId.substr(36), "<0123456789ABCDEF0123456789ABCDEF>]");
    const CommandResult trailer = RunCommand("qpdf --show-object=trailer '" + folder.File("out.pdf") + "'");
    // qpdf prints hex strings in lower case and with spaces inside brackets, hence the different
    // spelling from the source.
    EXPECT_NE(trailer.Output.find("/ID [ <0123456789abcdef0123456789abcdef>"), std::string::npos) << trailer.Output;
}

TEST(SaveTest, AnExistingTargetIsReplacedWithItsPermissions)
{
    TempDir folder;
    const std::string source = folder.Write("in.pdf", MinimalPdf());
    const std::string target = folder.Write("out.pdf", "old target");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    SaveFile(source, target, NewTitle);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // Masking with 07777 keeps the permission bits (including setuid, setgid and sticky), which
    // must match those of the replaced file.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(PdfInfoField(target, "Title"), "New Title");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"in.pdf", "out.pdf"}));
}

TEST(SaveTest, ASymbolicLinkTargetReplacesTheFileItLeadsTo)
{
    TempDir folder;
    const std::string source = folder.Write("in.pdf", MinimalPdf());
    const std::string real = folder.Write("real.pdf", "old");
    ASSERT_EQ(::symlink("real.pdf", folder.File("link.pdf").c_str()), 0);
    SaveFile(source, folder.File("link.pdf"), NewTitle);
    // The link itself stays a link; the file it points to receives the new content.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.pdf")));
    EXPECT_EQ(PdfInfoField(real, "Title"), "New Title");
}

struct Refusal {
    const char* Name;
    // Makes the target in `folder` and returns the path given to the save.
    std::function<std::string(const TempDir& folder, const std::string& source)> Prepare;
    // The message, with "{target}" standing for that path.
    std::string_view Message;
};

// Replaces only the first "{target}", 8 characters long, with the path given to the save.
std::string WithTarget(std::string_view message, const std::string& target)
{
    std::string text(message);
    if (const size_t at = text.find("{target}"); at != std::string::npos)
        text.replace(at, 8, target);
    return text;
}

TEST(SaveRefusalTest, EachTargetKindIsRefusedWithItsOwnReasonAndLeftAlone)
{
    // Each entry builds one kind of unusable target inside a fresh folder; the Device case uses
    // the system's /dev/null instead.
    const Refusal refusals[] = {
        {"TheSourceItself", [](const TempDir&, const std::string& source) { return source; }, kInUse},
        {"SymbolicLinkToTheSource",
         [](const TempDir& folder, const std::string& source) {
             const std::string link = folder.File("link.pdf");
             EXPECT_EQ(::symlink(source.c_str(), link.c_str()), 0);
             return link;
         },
         kInUse},
        {"HardLinkToTheSource",
         [](const TempDir& folder, const std::string& source) {
             const std::string link = folder.File("hard.pdf");
             EXPECT_EQ(::link(source.c_str(), link.c_str()), 0);
             return link;
         },
         kInUse},
        {"ReadOnlyFile",
         [](const TempDir& folder, const std::string&) {
             const std::string target = folder.Write("ro.pdf", "read-only target");
             EXPECT_EQ(::chmod(target.c_str(), 0444), 0);
             return target;
         },
         "{target}\n指定されたファイルは読み込み専用です。上書き出来ません。"},
        {"Folder",
         [](const TempDir& folder, const std::string&) {
             const std::string target = folder.File("dir.pdf");
             EXPECT_EQ(::mkdir(target.c_str(), 0755), 0);
             return target;
         },
         "{target}\nフォルダーには保存できません。ファイル名を指定してください。"},
        {"Pipe",
         [](const TempDir& folder, const std::string&) {
             const std::string target = folder.File("pipe.pdf");
             EXPECT_EQ(::mkfifo(target.c_str(), 0644), 0);
             return target;
         },
         "{target}\n通常のファイルではないため保存できません。"},
        {"Device", [](const TempDir&, const std::string&) { return std::string("/dev/null"); },
         "{target}\n通常のファイルではないため保存できません。"},
        {"MissingFolder", [](const TempDir& folder, const std::string&) { return folder.File("none/out.pdf"); },
         "{target}\nフォルダー {folder} が見つかりません。"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.Name);
        TempDir folder;
        const std::string source = folder.Write("in.pdf", MinimalPdf());
        const std::string target = refusal.Prepare(folder, source);
        // is_regular_file follows links, so a symbolic link to the source counts as a plain file
        // here; folders, pipes and devices hold no contents to compare, and opening the pipe to
        // read would wait for a writer.
        const bool plainFile = std::filesystem::is_regular_file(target);
        const std::string before = plainFile ? ReadFileBytes(target) : "";
        const auto entries = FolderEntries(folder.Path());
        std::string expected = WithTarget(refusal.Message, target);
        if (const size_t at = expected.find("{folder}"); at != std::string::npos)
            expected.replace(at, 8, std::filesystem::path(target).parent_path().string());
        EXPECT_EQ(ErrorMessageOf([&] { SaveFile(source, target, NewTitle); }), expected);
        if (plainFile) {
            EXPECT_EQ(ReadFileBytes(target), before);
        }
        // The refusal must leave no temporary or partial file in the folder.
        EXPECT_EQ(FolderEntries(folder.Path()), entries);
    }
}

TEST(SaveRefusalTest, ATargetLockedByAnotherProcessIsRefusedAndLeftAlone)
{
    TempDir folder;
    const std::string source = folder.Write("in.pdf", MinimalPdf());
    const std::string target = folder.Write("locked.pdf", "held by another program");
    // The lock is taken in a child process, so this process cannot get around it by itself.
    LockingChild child(target);
    ASSERT_TRUE(child.Locked());
    EXPECT_EQ(ErrorMessageOf([&] { SaveFile(source, target, NewTitle); }),
              target + "\n指定されたファイルは他のプロセスによって上書きが禁止されています。");
    EXPECT_EQ(ReadFileBytes(target), "held by another program");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"in.pdf", "locked.pdf"}));
}

TEST(SaveFailureTest, AFolderThatTakesNoNewFileIsNamedAndGetsNothing)
{
    TempDir sourceFolder;
    TempDir targetFolder;
    const std::string source = sourceFolder.Write("in.pdf", MinimalPdf());
    const std::string target = targetFolder.File("out.pdf");
    // The folder is made to refuse new entries, so a temporary file beside the target cannot be
    // created.
    SealedFolder sealed(targetFolder.Path());
    ASSERT_TRUE(sealed.Sealed()) << "the folder could not be sealed against new files";
    EXPECT_EQ(ErrorMessageOf([&] { SaveFile(source, target, NewTitle); }),
              target + "\nフォルダー " + targetFolder.Path() + " に書き込めません。");
    // The failure leaves the folder empty: no target and no temporary file.
    EXPECT_TRUE(FolderEntries(targetFolder.Path()).empty());
}

TEST(SaveTest, AWritableTargetInAFolderThatTakesNoNewFileIsOverwrittenInPlace)
{
    TempDir sourceFolder;
    TempDir targetFolder;
    const std::string source = sourceFolder.Write("in.pdf", MinimalPdf());
    const std::string target = targetFolder.Write("out.pdf", "existing target, longer than nothing");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    SealedFolder sealed(targetFolder.Path());
    ASSERT_TRUE(sealed.Sealed()) << "the folder could not be sealed against new files";
    // With no room for a temporary file, an existing writable target is written in place instead.
    SaveFile(source, target, NewTitle);
    EXPECT_EQ(ReadTitle(target), "New Title");
    ExpectQpdfAccepts(target);
    // The source file holds exactly MinimalPdf(), so its bytes serve as the expected prefix.
    ExpectSourcePrefix(MinimalPdf(), ReadFileBytes(target), InfoRange(source));
    EXPECT_EQ(FolderEntries(targetFolder.Path()), (std::set<std::string>{"out.pdf"}));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // Writing in place keeps the target's own permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(SaveFailureTest, ASourceCutWhileOpenLeavesNoFileBehind)
{
    TempDir folder;
    const std::string source = folder.Write("in.pdf", MinimalPdf());
    const std::string target = folder.Write("out.pdf", "existing target");
    TPDFAnalyst analyst;
    analyst.Open(source);
    TPDFParavel writer;
    LoadWriter(writer, analyst);
    // The source shrinks to 100 bytes after the analyst read it, so copying the source bytes
    // during the save must fail.
    ASSERT_EQ(::truncate(source.c_str(), 100), 0);
    EXPECT_NE(ErrorMessageOf([&] { writer.Save(analyst, target); }), "");
    EXPECT_EQ(writer.MemManager, nullptr);
    // The failed save must leave the existing target's contents untouched.
    EXPECT_EQ(ReadFileBytes(target), "existing target");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"in.pdf", "out.pdf"}));
}

TEST(SaveFailureTest, EncryptedFailedOrUnopenedReadersAreRefused)
{
    TempDir folder;
    const std::string encrypted =
        folder.Write("enc.pdf", PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                                   "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                                                   "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                                                   "{{obj 4 0}}\n<< /Filter /Standard /V 1 /R 2 >>\nendobj\n"
                                                   "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R >>\n"
                                                   "{{startxref}}\n%%EOF\n"));
    TPDFAnalyst encryptedAnalyst;
    encryptedAnalyst.Open(encrypted);
    // The /Encrypt entry in the trailer is enough for the analyst to report the file as encrypted.
    ASSERT_TRUE(encryptedAnalyst.Encrypted());
    TPDFAnalyst failed;
    // A file with a header and end marker but no objects or cross-reference fails to open.
    EXPECT_NE(ErrorMessageOf([&] { failed.Open(folder.Write("bad.pdf", "%PDF-1.4\nno structure\n%%EOF\n")); }), "");
    TPDFAnalyst unopened;
    TPDFParavel writer;
    EXPECT_EQ(ErrorMessageOf([&] { writer.Save(encryptedAnalyst, folder.File("out.pdf")); }),
              "暗号化されているファイルには対応していません。");
    // An analyst whose Open failed and one never opened get the same message.
    for (TPDFAnalyst* analyst : {&failed, &unopened}) {
        EXPECT_EQ(ErrorMessageOf([&] { writer.Save(*analyst, folder.File("out.pdf")); }),
                  "このPDFファイルは破損しているか対応できない形式です。");
    }
    // None of the refused saves may create the output file.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.pdf")));
}

// A source, the change made, and the value the changed field must read back as.
struct UntouchedCase {
    // Used only as the test's name suffix.
    const char* Name;
    // Text of the source's information dictionary, passed to MinimalPdf.
    std::string_view Info;
    // Extra catalog entries, passed to MinimalPdf.
    std::string_view Catalog;
};

class UntouchedValuesTest : public ::testing::TestWithParam<UntouchedCase> {};

// Takes the entries by value, removes every entry with `key` and sorts the rest by key, so the
// comparison ignores the changed field and the order in which entries were written.
std::vector<TPDFRawEntry> WithoutKey(std::vector<TPDFRawEntry> entries, std::string_view key)
{
    std::erase_if(entries, [&](const TPDFRawEntry& entry) { return entry.Key == key; });
    std::sort(entries.begin(), entries.end(),
              [](const TPDFRawEntry& a, const TPDFRawEntry& b) { return a.Key < b.Key; });
    return entries;
}

TEST_P(UntouchedValuesTest, OnlyTheChangedFieldChanges)
{
    TempDir folder;
    const std::string source = folder.Write("in.pdf", MinimalPdf(GetParam().Info, GetParam().Catalog));
    const std::string target = folder.File("out.pdf");
    // The title changes, unless the title is what must survive: then the subject does.
    const bool titleKept = GetParam().Info.find("/Title") != std::string_view::npos;
    const std::string_view changedKey = titleKept ? "/Subject" : "/Title";
    SaveFile(source, target, [&](TPDFParavel& w) {
        // Starting from Nothing() marks every field unchanged, so exactly one field is set to
        // change below.
        w.Changes = TPDFChangeSet::Nothing();
        if (titleKept) {
            w.Changes.Subject = true;
            w.DocInfo.Subject = "Changed";
        } else {
            w.Changes.Title = true;
            w.DocInfo.Title = "Changed";
        }
    });
    ExpectQpdfAccepts(target);
    EXPECT_EQ(PdfInfoField(target, titleKept ? "Subject" : "Title"), "Changed");

    TPDFAnalyst before;
    before.Open(source);
    TPDFAnalyst after;
    after.Open(target);
    TPDFDocInfo oldInfo;
    oldInfo.LoadFromAnalyst(&before, true);
    TPDFDocInfo newInfo;
    newInfo.LoadFromAnalyst(&after, true);
    // All other information entries, including custom keys and nested values, must read back
    // identical in raw form.
    EXPECT_EQ(WithoutKey(newInfo.RawEntries, changedKey), WithoutKey(oldInfo.RawEntries, changedKey));
    TPDFDocView oldView;
    oldView.LoadFromAnalyst(&before);
    TPDFDocView newView;
    newView.LoadFromAnalyst(&after);
    // The catalog's view entries are not touched by any edit here, so they must match in full.
    EXPECT_EQ(newView.RawEntries, oldView.RawEntries);
}

const UntouchedCase kUntouchedCases[] = {
    {"PdfDocEncodingTitle", "<< /Title (Caf\\351 \\225 cr\\350me) >>", ""},
    {"ThaiTitleInUtf16", "<< /Title <FEFF0E2A0E270E310E2A0E140E35> /Author (x) >>", ""},
    {"DateWithAZone", "<< /CreationDate (D:20010203+09'00') /ModDate (D:20010203040506Z) >>", ""},
    {"Trapped", "<< /Trapped /True >>", ""},
    {"CustomKey", "<< /Company (ACME \\(Japan\\)) /SourceModified (D:2004) /Nested << /A [1 2] >> >>", ""},
    {"JavaScriptOpenAction", "<< /Title (T) >>", "/OpenAction << /S /JavaScript /JS (app.alert\\(1\\);) >>"},
    {"TwoColumnLeft", "<< /Author (A) >>", "/PageLayout /TwoColumnLeft /PageMode /UseAttachments"},
    {"ViewerPreferencesUnknownToTheModel", "<< /Author (A) >>",
     "/ViewerPreferences << /PrintScaling /None /Duplex /DuplexFlipLongEdge /HideToolbar true >>"},
    {"NamedDestinationOpenAction", "<< /Author (A) >>", "/OpenAction (chapter1)"},
};

// Each instance is named after its case's Name field.
INSTANTIATE_TEST_SUITE_P(Sources, UntouchedValuesTest, ::testing::ValuesIn(kUntouchedCases),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace pdfparavel
