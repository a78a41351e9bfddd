#include "writer/Rewrite.h"

#include "model/PDFInfo.h"
#include "model/XmpMetadata.h"
#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "reader/SecurityHandler.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace pdfparavel {

namespace {

constexpr std::string_view kRewriteRefused = "このファイルは履歴を残さずに書き直せません: ";
constexpr std::string_view kEncryptionNotKept = "暗号化の方式をそのまま保てません。";
constexpr std::string_view kRewriteUnverified =
    "書き直したファイルを読み直して確かめられなかったため、保存を取りやめました。";

// The library's output into the temporary file; a write error stays ours.
class TargetPipeline final : public Pipeline {
public:
    explicit TargetPipeline(ByteStream& output) : Pipeline("paravel-target", nullptr), output_(output) {}
    void write(unsigned char const* data, size_t length) override { output_.Write(data, length); }
    void finish() override {}

private:
    ByteStream& output_;
};

// What the verification compares between the source and the rewritten file.
struct Facts {
    size_t Pages = 0;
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
    StringList pages;
    analyst.ListPages(&pages);
    facts.Pages = pages.size();
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    facts.Info = {info.Title,   info.Subject,  info.Author,         info.Keywords,
                  info.Creator, info.Producer, info.CreationDate(), info.ModDate()};
    facts.Packet = ReadMetadataPacket(analyst);
    facts.Encrypted = analyst.Encrypted();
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

std::string FirstWarning(QPDF& pdf)
{
    const std::vector<QPDFExc> warnings = pdf.getWarnings();
    return warnings.empty() ? std::string() : std::string(warnings.front().what());
}

}  // namespace

void RewriteWhole(const std::string& source, const std::optional<std::string>& password, const std::string& target,
                  mode_t newFileMode, TSaveBatch* batch)
{
    const Facts before = ReadFacts(source, password);
    TSafeTarget output(target, newFileMode, batch);
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // A file the library would have to rebuild is refused rather than rewritten from a guess.
        pdf.setAttemptRecovery(false);
        pdf.processFile(source.c_str(), password ? password->c_str() : nullptr);
        if (pdf.anyWarnings())
            throw EPdfError(std::string(kRewriteRefused) + FirstWarning(pdf));
        TargetPipeline pipeline(output.Stream());
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&pipeline);
        writer.setPreserveEncryption(true);
        writer.setObjectStreamMode(qpdf_o_preserve);
        // Stream data as it stands: neither decoded nor compressed anew.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setLinearization(false);
        writer.write();
        if (pdf.anyWarnings())
            throw EPdfError(std::string(kRewriteRefused) + FirstWarning(pdf));
    } catch (const EParavelError&) {
        throw;
    } catch (const std::exception& error) {
        throw EPdfError(std::string(kRewriteRefused) + error.what());
    }
    output.Finish();
    Facts after;
    try {
        after = ReadFacts(output.TemporaryPath(), password);
    } catch (const EPdfError& error) {
        throw EWriteError(target + "\n" + std::string(kRewriteUnverified) + "(" + error.what() + ")");
    }
    const auto fail = [&target](const char* why) {
        throw EWriteError(target + "\n" + std::string(kRewriteUnverified) + "(" + why + ")");
    };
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
    output.Commit();
}

TStageFolder::TStageFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pdfparavel-rewrite.XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw EWriteError("一時フォルダーを作れませんでした。");
    path_ = pattern;
}

TStageFolder::~TStageFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace pdfparavel
