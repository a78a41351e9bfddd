/*
 * Rewrites a whole PDF through QpdfRewrite into a TSafeTarget, then reads the written temporary
 * file back and commits it only if it matches the source. ReadFacts opens a file with TPDFAnalyst
 * and gathers its page count, info values, XMP packet, encryption parameters, cross-reference
 * section count and whether the reader repaired it. RewriteWhole takes these facts from the
 * source, streams the library's output into the temporary file, finishes it and compares the facts
 * again. Any mismatch throws before Commit, so the TSafeTarget destructor removes the temporary
 * file and the target stays as it was.
 */
#include "writer/Rewrite.h"

#include "model/PDFInfo.h"
#include "model/XmpMetadata.h"
#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "reader/SecurityHandler.h"
#include "writer/QpdfRewrite.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

namespace pdfparavel {

namespace {

constexpr std::string_view kRewriteRefused = "このファイルは履歴を残さずに書き直せません: ";
constexpr std::string_view kRewriteNeedsFolder =
    "このファイルのフォルダーには新しいファイルを作れないため、履歴を残さずに書き直せません。("
    "書き直しは同じフォルダーの一時"
    "ファイルに書いてから差し替えます。ファイルそのものに上書きすると、途中で失敗したとき元の内容が失われるためです)";
constexpr std::string_view kEncryptionNotKept = "暗号化の方式をそのまま保てません。";
constexpr std::string_view kRewriteUnverified =
    "書き直したファイルを読み直して確かめられなかったため、保存を取りやめました。";

// What the verification compares between the source and the rewritten file.
struct Facts {
    size_t Pages = 0;
    // Title, subject, author, keywords, creator, producer, creation date and modification date,
    // compared as one array.
    std::array<std::string, 8> Info;
    std::optional<std::string> Packet;
    bool Encrypted = false;
    // Revision, key length, methods, permissions and whether metadata is encrypted.
    std::array<int64_t, 7> Encryption{};
    size_t Sections = 0;
    bool Repaired = false;
};

Facts ReadFacts(const std::string& path, const std::optional<std::string>& password)
{
    TPDFAnalyst analyst;
    analyst.SetPassword(password);
    analyst.Open(path);
    Facts facts;
    PageObjects pages;
    analyst.ListPages(&pages);
    facts.Pages = pages.size();
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    facts.Info = {info.Title,   info.Subject,  info.Author,         info.Keywords,
                  info.Creator, info.Producer, info.CreationDate(), info.ModDate()};
    facts.Packet = ReadMetadataPacket(analyst);
    facts.Encrypted = analyst.Encrypted();
    // Without a security handler the array stays zero-filled, so two unencrypted files compare
    // equal here.
    if (const SecurityHandler* security = analyst.Security())
        facts.Encryption = {security->Revision(),
                            security->KeyBits(),
                            static_cast<int64_t>(security->StringMethod()),
                            static_cast<int64_t>(security->StreamMethod()),
                            security->PermissionFlags(),
                            security->EncryptsMetadata(),
                            security->Version()};
    facts.Sections = analyst.XrefSections().size();
    facts.Repaired = analyst.Repaired();
    return facts;
}

}  // namespace

void RewriteWhole(const std::string& source, const std::optional<std::string>& password, const std::string& target,
                  mode_t newFileMode, TSaveBatch* batch, const FileStream* document)
{
    const Facts before = ReadFacts(source, password);
    // When the target resolves to the very file this process has open, the constructor makes no
    // file in the system's temporary folder; a refused folder then shows as FolderRefused() and
    // throws below.
    const bool overDocument =
        document && IdentityOfHandle(document->Handle()) == IdentityOfPath(ResolveTargetPath(target));
    TSafeTarget output(
        target, newFileMode, batch,
        overDocument ? TSafeTarget::FolderRefusal::LeaveToCaller : TSafeTarget::FolderRefusal::OverwriteTarget);
    if (output.FolderRefused())
        throw EFileCreateError(target + "\n" + std::string(kRewriteNeedsFolder), EACCES);
    // A write error stays ours: it must never pass for the library refusing the file.
    std::exception_ptr writeFailure;
    try {
        // Checks for a stop before each chunk and records any failure, because QpdfRewrite turns
        // every std::exception into a QpdfRefusal.
        QpdfRewrite(source, password, [&output, &writeFailure, batch](const unsigned char* data, size_t length) {
            try {
                ThrowIfStopped(batch);
                output.Stream().Write(data, length);
            } catch (...) {
                writeFailure = std::current_exception();
                throw;
            }
        });
    } catch (const QpdfRefusal& refusal) {
        // The recorded exception keeps its own type, so a disk error or stop is not reported as
        // the library refusing the file.
        if (writeFailure)
            std::rethrow_exception(writeFailure);
        throw EPdfError(std::string(kRewriteRefused) + refusal.Reason);
    } catch (...) {
        if (writeFailure)
            std::rethrow_exception(writeFailure);
        throw;
    }
    // Syncs and closes the temporary file so the reader can open it by path.
    output.Finish();
    Facts after;
    try {
        // Only EPdfError becomes a verification failure; any other exception passes through
        // unchanged.
        after = ReadFacts(output.TemporaryPath(), password);
    } catch (const EPdfError& error) {
        throw EWriteError(target + "\n" + std::string(kRewriteUnverified) + "(" + error.what() + ")");
    }
    const auto fail = [&target](const char* why) {
        throw EWriteError(target + "\n" + std::string(kRewriteUnverified) + "(" + why + ")");
    };
    // A fresh rewrite must have exactly one cross-reference section and need no repair by the
    // reader.
    if (after.Sections != 1 || after.Repaired)
        fail("xref");
    if (after.Pages != before.Pages)
        fail("pages");
    if (after.Info != before.Info)
        fail("info");
    if (after.Packet != before.Packet)
        fail("metadata");
    if (after.Encrypted != before.Encrypted)
        fail("encryption");
    // The library writes a file of crypt filters with AES even where the source used RC4 (its
    // way of keeping an encryption): a file it cannot keep as it is stays as it is.
    if (after.Encryption != before.Encryption)
        throw EPdfError(std::string(kRewriteRefused) + std::string(kEncryptionNotKept));
    // Reached only after every check passed.
    output.Commit();
}

TStageFolder::TStageFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pdfparavel-rewrite.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer and creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data()))
        throw EWriteError("一時フォルダーを作れませんでした。");
    path_ = pattern;
}

TStageFolder::~TStageFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace pdfparavel
