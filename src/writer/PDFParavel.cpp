#include "writer/PDFParavel.h"

#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "writer/SafeTarget.h"
#include "writer/WriterSupport.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

namespace pdfparavel {

namespace {

constexpr int32_t kSaveGrowBy = 1000;
constexpr size_t kCopyBlock = 1024 * 1024;

[[noreturn]] void RaiseOutOfMemory()
{
    throw EOutOfMemory("メモリが不足しています。");
}

// Frees the object buffer on every way out of a save.
class MemManagerScope {
public:
    explicit MemManagerScope(std::unique_ptr<TPDFObjMemManager>& slot) : slot_(slot) {}
    ~MemManagerScope() { slot_.reset(); }
    MemManagerScope(const MemManagerScope&) = delete;
    MemManagerScope& operator=(const MemManagerScope&) = delete;

private:
    std::unique_ptr<TPDFObjMemManager>& slot_;
};

void RefuseUnsavable(const TPDFAnalyst& analyst)
{
    if (analyst.Encrypted())
        throw EPdfError(std::string(kEncryptedMessage));
    if (!analyst.Stream() || analyst.Failed() || analyst.ObjectCount() < 1 || analyst.XrefOffsets().empty())
        throw EPdfError(std::string(kDamagedMessage));
    const int32_t root = analyst.RootId();
    if (!analyst.IsValidId(root) || analyst.IsFree(root) || analyst.ObjectOffsets()[static_cast<size_t>(root)] < 0)
        throw EPdfError(std::string(kDamagedMessage), root);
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
    auto* sourceFile = dynamic_cast<FileStream*>(&source);
    auto* outputFile = dynamic_cast<FileStream*>(&output);
    if (sourceFile && outputFile) {
        outputFile->Flush();
        CopyFileBytes(sourceFile->Handle(), 0, outputFile->Handle(), 0, length);
        // The stream learns the new size from the file again.
        outputFile->SetSize(length);
        outputFile->Seek(length);
    } else {
        output.Seek(0);
        CopyThroughBuffer(source, output, length);
    }
    if (length > 0 && !EndsWithLineEnd(source, length))
        output.WriteText("\n");
}

}  // namespace

int32_t PageNumberOfObject(int32_t objectNumber, const StringList& pageList)
{
    const std::string text = Decimal(objectNumber);
    const auto found = std::find(pageList.begin(), pageList.end(), text);
    if (found == pageList.end())
        return -1;
    const auto index = found - pageList.begin();
    return index < std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(index + 1) : -1;
}

int32_t PageObjectOfNumber(int32_t pageNumber, const StringList& pageList)
{
    const int64_t index = int64_t{pageNumber} - 1;
    if (index < 0 || index >= static_cast<int64_t>(pageList.size()))
        return -1;
    return StrToIntDef(pageList[static_cast<size_t>(index)], -1);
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

TPDFParavel::TPDFParavel() = default;

TPDFParavel::~TPDFParavel() = default;

TBlankResult TPDFParavel::Save(TPDFAnalyst& analyst, const std::string& fileName)
{
    RefuseUnsavable(analyst);
    try {
        CheckWritable(fileName, &analyst, ReplaceSource);
    } catch (...) {
        throw EPdfError(std::string(kInUseMessage));
    }
    TSafeTarget target(fileName);
    MemManagerScope scope(MemManager);
    MemManager = std::make_unique<TPDFObjMemManager>(analyst.ObjectCount(), kSaveGrowBy);
    MemManager->Count = analyst.ObjectCount() - 1;
    MemManager->Grow();
    FileStream& output = target.Stream();
    CopySource(*analyst.Stream(), output);
    WriteCatalog(analyst, output);
    WriteTrailer(analyst, output);
    const TBlankResult result = BlankOldInfo(analyst, output);
    target.Commit();
    lastBlankResult_ = result;
    return result;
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

std::string TenDigits(int64_t value)
{
    // A cross-reference entry has room for ten digits and no more.
    if (value < 0 || value > 9999999999)
        throw EPdfError("ファイルが大きすぎるため保存できません。", -1, value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%010lld", static_cast<long long>(value));
    return buffer;
}

std::string ReadRange(ByteStream& stream, int64_t from, int64_t to)
{
    std::string bytes(static_cast<size_t>(std::max<int64_t>(to - from, 0)), '\0');
    stream.Seek(from);
    stream.ReadExact(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace pdfparavel
