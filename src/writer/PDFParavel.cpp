#include "writer/PDFParavel.h"

#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/ScopeGuard.h"
#include "writer/AppendInPlace.h"
#include "writer/Md5.h"
#include "writer/SafeTarget.h"
#include "writer/WriterSupport.h"

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

namespace pdfparavel {

// The source as it stood: size, modification time and a digest of the catalog and of the
// file's end (the newest trailer), where an in-place edit would show.
struct SourceState {
    int64_t Size = -1;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    std::array<uint8_t, 16> Digest{};
    bool operator==(const SourceState&) const = default;
};

namespace {

constexpr int32_t kSaveGrowBy = 1000;
constexpr size_t kCopyBlock = 1024 * 1024;
// How much of the catalog and of the file's end the change check digests: catalogs and
// final trailers are far smaller, and the size and time cover the rest.
constexpr int64_t kDigestSpan = 1024 * 1024;
constexpr std::string_view kSourceChangedMessage = "コピー元のファイルが保存中に変更されました。";
constexpr std::string_view kInfoUnreadableMessage =
    "文書情報を最後まで読み込めなかったため、保存すると読めなかった値が失われます。文書情報を空から作り直す場合だけ保存"
    "できます。";
constexpr std::string_view kTooManyObjectsMessage = "オブジェクトの数が多すぎるため保存できません。";
constexpr std::string_view kVerifyFailedMessage =
    "保存したファイルを読み直して確かめられなかったため、保存を取りやめました。";

[[noreturn]] void RaiseOutOfMemory()
{
    throw EOutOfMemory("メモリが不足しています。");
}

void RefuseUnsavable(const TPDFAnalyst& analyst)
{
    // An encrypted file is saved only with the handler that opened it.
    if (analyst.Encrypted() && !analyst.Security())
        throw EPdfError(std::string(message::kEncrypted));
    if (!analyst.Stream() || analyst.Failed() || analyst.ObjectCount() < 1 ||
        (analyst.XrefOffsets().empty() && !analyst.Repaired()))
        throw EPdfError(std::string(message::kDamagedPdf));
    const int32_t root = analyst.RootId();
    if (!analyst.IsValidId(root) || analyst.IsFree(root) || !analyst.Objects().HasBytes(root))
        throw EPdfError(std::string(message::kDamagedPdf), root);
}

void CopyThroughBuffer(ByteStream& source, ByteStream& output, int64_t length)
{
    PositionKeeper keep(source);
    source.Seek(0);
    std::vector<uint8_t> buffer(kCopyBlock);
    int64_t done = 0;
    while (done < length) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(length - done, kCopyBlock));
        source.ReadExact(buffer.data(), want);
        output.Write(buffer.data(), want);
        done += static_cast<int64_t>(want);
    }
}

bool EndsWithLineEnd(ByteStream& source, int64_t length)
{
    PositionKeeper keep(source);
    source.Seek(length - 1);
    const uint8_t last = source.ReadByte();
    return last == '\n' || last == '\r';
}

// The source's bytes, unchanged, at the start of the output. A source whose last line
// does not end gets one line feed, so that the update never lands inside a comment.
void CopySource(ByteStream& source, ByteStream& output)
{
    const int64_t length = source.Size();
    auto* sourceFile = source.AsFileStream();
    auto* outputFile = output.AsFileStream();
    if (sourceFile && outputFile) {
        CopyFileStream(*sourceFile, *outputFile, length);
    } else {
        output.Seek(0);
        CopyThroughBuffer(source, output, length);
    }
    if (length > 0 && !EndsWithLineEnd(source, length))
        output.WriteText("\n");
}

void DigestOfRange(ByteStream& source, int64_t from, int64_t to, Md5& md5)
{
    PositionKeeper keep(source);
    // Most ranges are a few KiB: a whole block would be cleared for nothing.
    std::vector<uint8_t> buffer(
        static_cast<size_t>(std::clamp<int64_t>(to - from, 0, static_cast<int64_t>(kCopyBlock))));
    source.Seek(from);
    for (int64_t left = to - from; left > 0;) {
        const size_t got = source.Read(buffer.data(), static_cast<size_t>(std::min<int64_t>(left, kCopyBlock)));
        if (got == 0)
            break;
        md5.Update(buffer.data(), got);
        left -= static_cast<int64_t>(got);
    }
}

SourceState ObserveSource(TPDFAnalyst& analyst)
{
    ByteStream& source = *analyst.Stream();
    SourceState state;
    if (const auto* file = dynamic_cast<const FileStream*>(&source)) {
        struct stat info {};
        if (::fstat(file->Handle(), &info) != 0)
            throw EPdfError(std::string(kSourceChangedMessage));
        state.Size = info.st_size;
        state.ModifiedSeconds = info.st_mtim.tv_sec;
        state.ModifiedNanoseconds = info.st_mtim.tv_nsec;
    } else {
        state.Size = source.Size();
    }
    Md5 md5;
    // A catalog in an object stream has no offset of its own: the file's start stands in for it.
    const int64_t catalog = std::max<int64_t>(0, analyst.ObjectOffsets()[static_cast<size_t>(analyst.RootId())]);
    DigestOfRange(source, catalog, std::min(catalog + kDigestSpan, state.Size), md5);
    DigestOfRange(source, std::max<int64_t>(0, state.Size - kDigestSpan), state.Size, md5);
    state.Digest = md5.Finish();
    return state;
}

// The permission bits a new target takes: the source's, less the umask.
mode_t SourceMode(const TPDFAnalyst& analyst)
{
    struct stat info {};
    const auto* file = dynamic_cast<const FileStream*>(analyst.Stream());
    if (file && ::fstat(file->Handle(), &info) == 0)
        return static_cast<mode_t>(info.st_mode & 0777);
    return 0666;
}

// More than the new information object can take as written: each text at most four bytes
// per byte (UTF-16 with escapes), every kept entry as read, and room for keys and dates.
int64_t InfoSizeBound(const TPDFDocInfo& info, const TPDFChangeSet& changes)
{
    int64_t bound = 4096;
    for (const TPDFEntryEdit& edit : changes.InfoEntries)
        bound += 2 * static_cast<int64_t>(edit.Key.size() + edit.Value.size()) + 2;
    for (const std::string* text :
         {&info.Title, &info.Subject, &info.Author, &info.Keywords, &info.Creator, &info.Producer})
        bound += 4 * static_cast<int64_t>(text->size()) + 8;
    for (const TPDFRawEntry& entry : info.RawEntries)
        bound += static_cast<int64_t>(entry.Key.size() + entry.Value.size()) + 2;
    return bound;
}

// Every offset of the update must fit the ten digits the reader takes, so that the output
// can be opened again. Checked before the copy: a source near the limit fails at once
// rather than after its gigabytes were copied.
void RefuseOffsetsPastReader(const TPDFAnalyst& analyst, int64_t updateBound)
{
    const int64_t size = analyst.Stream()->Size();
    if (size > kMaxFileOffset - updateBound)
        throw EPdfError(std::string(message::kTooLarge), -1, size);
}

// The numbers of the two new objects must stay within what the reader accepts, so that
// the output can always be opened again.
void RefuseNumbersPastReader(const TPDFAnalyst& analyst)
{
    const int64_t highest = int64_t{analyst.ObjectCount()} + 1;
    if (highest + 1 > ObjectNumberLimit(analyst.Stream()->Size()))
        throw EPdfError(std::string(kTooManyObjectsMessage), static_cast<int32_t>(highest));
}

// A target the save may never replace, each with its own reason.
void CheckTarget(const std::string& fileName, const TPDFAnalyst& analyst, bool sourceMayBeTarget)
{
    const std::string path = ResolveTargetPath(fileName);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        throw EFileCreateError(fileName + "\nフォルダーには保存できません。ファイル名を指定してください。");
    if (!S_ISREG(info.st_mode))
        throw EFileCreateError(fileName + "\n通常のファイルではないため保存できません。");
    const auto* source = dynamic_cast<const FileStream*>(analyst.Stream());
    if (!sourceMayBeTarget && source && IdentityOfHandle(source->Handle()) == IdentityOfPath(path))
        throw EFileCreateError(std::string(message::kFileInUse));
    CheckWritable(fileName, &analyst, sourceMayBeTarget);
}

// The path a save to `path` replaces, spelled one way: links followed, made absolute.
std::string ReplacedPath(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::absolute(ResolveTargetPath(path), ignored).lexically_normal().string();
}

// A save to the name the source was read from replaces the file it read and nothing else: a
// file another program put under that name since (its own save of the same file) would be lost.
void RequireSourceAsTarget(const TPDFAnalyst& analyst, TSafeTarget& target, int64_t size)
{
    const auto* source = dynamic_cast<const FileStream*>(analyst.Stream());
    const std::optional<FileIdentity> identity = source ? IdentityOfHandle(source->Handle()) : std::nullopt;
    if (!identity)
        return;
    const bool sameFile = IdentityOfPath(target.TargetPath()) == identity;
    if (!sameFile && ReplacedPath(analyst.FileName()) != ReplacedPath(target.TargetPath()))
        return;
    if (!sameFile)
        throw EPdfError(std::string(message::kReplacedWhileSaving));
    target.RequireTarget(*identity, size);
}

// True for a save that replaces the very file it read.
bool IsSourceItself(const TPDFAnalyst& analyst, const std::string& fileName)
{
    const auto* source = dynamic_cast<const FileStream*>(analyst.Stream());
    return source && IdentityOfHandle(source->Handle()) == IdentityOfPath(ResolveTargetPath(fileName));
}

// What a save wrote, to be found again by reading the file back.
struct WrittenUpdate {
    int32_t CatalogId;
    int32_t InfoId;
    int64_t XrefOffset;
    int64_t End;
    const std::string& Catalog;
    const std::string& Info;
    // The source's pages as the reader lists them; none when it could not list them.
    std::optional<PageObjects> Pages;
};

// The source's page list, for comparing with the saved file's.
std::optional<PageObjects> SourcePages(TPDFAnalyst& analyst)
{
    try {
        PageObjects pages;
        analyst.ListPages(&pages);
        return pages;
    } catch (const EPdfError&) {
        return std::nullopt;
    }
}

// Once the update is composed, the source must still be the file that was read; what was
// written is then described for the read-back.
WrittenUpdate ComposedUpdate(TPDFAnalyst& analyst, const SourceState& before, int32_t infoId, int64_t xrefOffset,
                             int64_t end, const std::string& catalog, const std::string& info)
{
    if (ObserveSource(analyst) != before)
        throw EPdfError(std::string(kSourceChangedMessage));
    return {analyst.ObjectCount(), infoId, xrefOffset, end, catalog, info, SourcePages(analyst)};
}

bool BytesAt(ByteStream& stream, int64_t offset, const std::string& expected)
{
    std::string found(expected.size(), '\0');
    stream.Seek(offset);
    return stream.Read(found.data(), found.size()) == found.size() && found == expected;
}

[[noreturn]] void RaiseUnverified(const std::string& shownName, const std::string& why)
{
    throw EWriteError(shownName + "\n" + std::string(kVerifyFailedMessage) + "(" + why + ")");
}

void CheckWritten(TPDFAnalyst& check, const WrittenUpdate& written, const std::string& shownName);

// Reads the finished file with the program's own reader: it must open, its newest trailer
// must be this update's, and the two new objects must stand where and as they were written.
void VerifySaved(const std::string& path, const FileIdentity& identity, const WrittenUpdate& written,
                 const std::string& shownName, const std::optional<std::string>& password)
{
    TPDFAnalyst check;
    // The update keeps the source's encryption: the source's password opens it, and without it
    // pages kept in object streams could not be compared.
    check.SetPassword(password);
    try {
        check.Open(path);
    } catch (const EParavelError& error) {
        RaiseUnverified(shownName, error.what());
    }
    const auto* file = dynamic_cast<const FileStream*>(check.Stream());
    if (!file || IdentityOfHandle(file->Handle()) != identity)
        RaiseUnverified(shownName, "別のファイルです");
    CheckWritten(check, written, shownName);
}

// The same check on the image of a file changed in place, before a byte of the file changes.
void VerifyImage(const TUpdateImage& image, const std::string& fileName, const WrittenUpdate& written,
                 const std::optional<std::string>& password)
{
    TPDFAnalyst check;
    check.SetPassword(password);
    try {
        check.OpenStream(std::make_unique<TUpdateImageView>(image), fileName);
    } catch (const EParavelError& error) {
        RaiseUnverified(fileName, error.what());
    }
    CheckWritten(check, written, fileName);
}

void CheckWritten(TPDFAnalyst& check, const WrittenUpdate& written, const std::string& shownName)
{
    const auto fail = [&shownName](const std::string& why) { RaiseUnverified(shownName, why); };
    // The source opened with its key: the saved file must open with the same password too.
    if (check.Encrypted() && !check.Security())
        fail("encrypt");
    const auto offsetOf = [&check](int32_t id) {
        return check.IsValidId(id) ? check.ObjectOffsets()[static_cast<size_t>(id)] : -1;
    };
    if (check.Stream()->Size() != written.End || check.XrefSections().empty() ||
        check.XrefSections().front().Offset != written.XrefOffset || check.RootId() != written.CatalogId ||
        check.InfoId() != written.InfoId)
        fail("trailer");
    // The update's section stands on its own even where the source's needed repair.
    if (check.Repaired())
        fail("xref");
    const int64_t catalogOffset = offsetOf(written.CatalogId);
    const int64_t infoOffset = offsetOf(written.InfoId);
    if (catalogOffset < 0 || !BytesAt(*check.Stream(), catalogOffset, written.Catalog))
        fail("catalog");
    if (infoOffset < 0 || !BytesAt(*check.Stream(), infoOffset, written.Info))
        fail("info");
    // A damaged object at the source's end (an array or a string left open) could read on into
    // the update: the saved file must show the same pages as the source.
    if (written.Pages) {
        PageObjects pages;
        try {
            check.ListPages(&pages);
        } catch (const EPdfError&) {
            fail("pages");
        }
        if (pages != *written.Pages)
            fail("pages");
    }
}

}  // namespace

int32_t PageNumberOfObject(int32_t objectNumber, const PageObjects& pageList)
{
    const auto found = std::find(pageList.begin(), pageList.end(), objectNumber);
    if (found == pageList.end())
        return -1;
    const auto index = found - pageList.begin();
    return index < std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(index + 1) : -1;
}

int32_t PageObjectOfNumber(int32_t pageNumber, const PageObjects& pageList)
{
    const int64_t index = int64_t{pageNumber} - 1;
    if (index < 0 || index >= static_cast<int64_t>(pageList.size()))
        return -1;
    return pageList[static_cast<size_t>(index)];
}

TPDFObjMemManager::TPDFObjMemManager(int32_t initialCapacity, int32_t growBy)
    : capacity_(initialCapacity), growBy_(growBy)
{
    if (initialCapacity == 0 || growBy == 0)
        throw EInvalidOperation("初期サイズは0にはできません。");
    // Sizes count as unsigned: a negative one is a request no allocation can meet.
    if (initialCapacity < 0 || growBy < 0)
        RaiseOutOfMemory();
    try {
        items_.resize(static_cast<size_t>(capacity_));
    } catch (const std::bad_alloc&) {
        RaiseOutOfMemory();
    }
}

TPDFObjMemManager::~TPDFObjMemManager() = default;

void TPDFObjMemManager::Grow()
{
    if (static_cast<uint32_t>(Count) < static_cast<uint32_t>(capacity_))
        return;
    if (Count < 0)
        RaiseOutOfMemory();
    // Enough whole steps that slot Count exists; one step in every ordinary save.
    const int64_t missing = int64_t{Count} + 1 - capacity_;
    const int64_t steps = (missing + growBy_ - 1) / growBy_;
    const int64_t wanted = capacity_ + steps * growBy_;
    if (wanted > std::numeric_limits<int32_t>::max())
        RaiseOutOfMemory();
    try {
        items_.resize(static_cast<size_t>(wanted));
    } catch (const std::bad_alloc&) {
        RaiseOutOfMemory();
    }
    capacity_ = static_cast<int32_t>(wanted);
}

TPDFChangeSet TPDFChangeSet::Nothing()
{
    TPDFChangeSet changes;
    changes.Title = changes.Subject = changes.Author = changes.Keywords = false;
    changes.Creator = changes.Producer = changes.CreationDate = changes.ModDate = false;
    changes.PageLayout = changes.PageMode = changes.OpenAction = changes.ViewerPreferences = false;
    return changes;
}

bool TPDFChangeSet::ChangesNothing() const
{
    return !Title && !Subject && !Author && !Keywords && !Creator && !Producer && !CreationDate && !ModDate &&
           !PageLayout && !PageMode && !OpenAction && !ViewerPreferences && KeepOtherInfoEntries && !RemoveMetadata &&
           InfoEntries.empty() && CatalogEntries.empty() && PreferenceEntries.empty();
}

TPDFParavel::TPDFParavel() = default;

TPDFParavel::~TPDFParavel() = default;

TBlankResult TPDFParavel::Save(TPDFAnalyst& analyst, const std::string& fileName)
{
    RefuseUnsavable(analyst);
    // Keeping the old entries from a dictionary read only in part would drop the rest.
    if (Changes.KeepOtherInfoEntries && !DocInfo.ReadWhole)
        throw EPdfError(std::string(kInfoUnreadableMessage), analyst.InfoId());
    CheckTarget(fileName, analyst, ReplaceSource);
    // The object buffer is freed on every way out of a save.
    ScopeExit freeBuffer([this] { MemManager.reset(); });
    MemManager = std::make_unique<TPDFObjMemManager>(analyst.ObjectCount(), kSaveGrowBy);
    MemManager->Count = analyst.ObjectCount() - 1;
    MemManager->Grow();
    RefuseNumbersPastReader(analyst);
    // Everything the update takes from the source is read before the copy; the source is
    // then checked unchanged, so that the copy and the update describe the same file.
    const SourceState before = ObserveSource(analyst);
    const std::string catalog = CatalogObject(analyst);
    PrepareMetadata(analyst);
    // The cross-reference section: at most a table of three runs, or a stream of a few rows.
    constexpr int64_t kSectionBound = 64 * 1024;
    RefuseOffsetsPastReader(analyst, static_cast<int64_t>(catalog.size()) + InfoSizeBound(DocInfo, Changes) +
                                         static_cast<int64_t>(newMetadata_ ? newMetadata_->size() : 0) + kSectionBound);
    TSafeTarget target(fileName, SourceMode(analyst), Batch,
                       IsSourceItself(analyst, fileName) ? TSafeTarget::FolderRefusal::LeaveToCaller
                                                         : TSafeTarget::FolderRefusal::OverwriteTarget);
    if (target.FolderRefused())
        return SaveByAppending(analyst, fileName, catalog, before);
    if (ReplaceSource)
        RequireSourceAsTarget(analyst, target, before.Size);
    FileStream& output = target.Stream();
    CopySource(*analyst.Stream(), output);
    ThrowIfStopped(Batch);
    if (OnSourceCopied)
        OnSourceCopied();
    const auto [result, metadataResult] = WriteUpdate(analyst, output, catalog);
    const WrittenUpdate written = ComposedUpdate(analyst, before, MemManager->Count, RecordedOffset(MemManager->Count),
                                                 output.Size(), writtenCatalog_, writtenInfo_);
    const FileIdentity identity = target.Finish();
    ThrowIfStopped(Batch);
    VerifySaved(target.TemporaryPath(), identity, written, fileName, analyst.Password());
    target.Commit();
    lastBlankResult_ = result;
    lastMetadataBlankResult_ = metadataResult;
    return result;
}

std::pair<TBlankResult, TBlankResult> TPDFParavel::WriteUpdate(TPDFAnalyst& analyst, ByteStream& output,
                                                               const std::string& catalog)
{
    WriteObject(output, catalog, writtenCatalog_);
    WriteTrailer(analyst, output);
    const TBlankResult result = BlankOldInfo(analyst, output);
    return {result, BlankOldMetadata(analyst, output)};
}

// The folder takes no new file, so the file itself is the output: the update is composed on an
// image of it and read back there, then appended (see ApplyUpdateImage).
TBlankResult TPDFParavel::SaveByAppending(TPDFAnalyst& analyst, const std::string& fileName, const std::string& catalog,
                                          const SourceState& before)
{
    FileStream& source = *analyst.Stream()->AsFileStream();
    const std::optional<FileIdentity> identity = IdentityOfHandle(source.Handle());
    if (!identity)
        throw EPdfError(std::string(kSourceChangedMessage));
    TUpdateImage image(source.Handle(), before.Size);
    image.Seek(before.Size);
    if (before.Size > 0 && !EndsWithLineEnd(source, before.Size))
        image.WriteText("\n");
    if (OnSourceCopied)
        OnSourceCopied();
    const auto [result, metadataResult] = WriteUpdate(analyst, image, catalog);
    const WrittenUpdate written = ComposedUpdate(analyst, before, MemManager->Count, RecordedOffset(MemManager->Count),
                                                 image.Size(), writtenCatalog_, writtenInfo_);
    ThrowIfStopped(Batch);
    VerifyImage(image, fileName, written, analyst.Password());
    ApplyUpdateImage(ResolveTargetPath(fileName), fileName, source, *identity, image, Batch);
    lastBlankResult_ = result;
    lastMetadataBlankResult_ = metadataResult;
    return result;
}

void TPDFParavel::SaveUnchanged(TPDFAnalyst& analyst, const std::string& fileName)
{
    RefuseUnsavable(analyst);
    CheckTarget(fileName, analyst, ReplaceSource);
    // In place there is nothing to write, whatever stands under the name now.
    const auto* source = dynamic_cast<const FileStream*>(analyst.Stream());
    if ((source && IdentityOfPath(ResolveTargetPath(fileName)) == IdentityOfHandle(source->Handle())) ||
        ReplacedPath(analyst.FileName()) == ReplacedPath(fileName))
        return;
    const SourceState before = ObserveSource(analyst);
    TSafeTarget target(fileName, SourceMode(analyst), Batch);
    FileStream& output = target.Stream();
    if (auto* file = analyst.Stream()->AsFileStream())
        CopyFileStream(*file, output, before.Size);
    else
        CopyThroughBuffer(*analyst.Stream(), output, before.Size);
    if (OnSourceCopied)
        OnSourceCopied();
    if (ObserveSource(analyst) != before)
        throw EPdfError(std::string(kSourceChangedMessage));
    target.Finish();
    target.Commit();
    lastBlankResult_ = TBlankResult::NoOldInfo;
    lastMetadataBlankResult_ = TBlankResult::NoOldInfo;
    metadataLeftAsItWas_ = false;
}

void TPDFParavel::RecordOffset(int64_t offset)
{
    if (!MemManager)
        throw EInvalidOperation("オブジェクトの記録領域がありません。");
    const int32_t count = MemManager->Count;
    if (count < 0 || count >= MemManager->Capacity())
        throw EInvalidOperation("オブジェクトの記録領域がありません。");
    MemManager->Items()[count] = offset;
}

int64_t TPDFParavel::RecordedOffset(int32_t index) const
{
    if (!MemManager || index < 0 || index >= MemManager->Capacity())
        throw EInvalidOperation("オブジェクトの記録領域がありません。");
    return MemManager->Items()[index];
}

void TPDFParavel::Advance()
{
    ++MemManager->Count;
    MemManager->Grow();
}

}  // namespace pdfparavel
