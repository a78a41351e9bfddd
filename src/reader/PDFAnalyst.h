#pragma once

// The PDF file reader: the token scanner and TPDFAnalyst, which reads a file's
// cross-reference tables and trailers, gives access to its objects and reads
// its catalog and page tree.

#include "platform/ByteClass.h"
#include "platform/Stream.h"
#include "reader/Lexer.h"
#include "reader/Limits.h"
#include "reader/ObjectStore.h"
#include "reader/SecurityHandler.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

using StringList = std::vector<std::string>;
// The page objects' numbers in page order: held as numbers (a tree may list a million pages)
// and made text only where they are shown.
using PageObjects = std::vector<int32_t>;

// ---- Small scanning helpers ----------------------------------------------

// Byte-level: white space only (a "%" stays, for callers that look for "%%EOF" there).
void SkipBlanks(ByteStream& stream);
// Past "N G obj" and the white space and comments after it: at the object's value.
void SkipObjectHeader(ByteStream& stream);

// Four integers in the order they stand in the text (lower-left x, y, upper-right x, y).
struct PdfRect {
    int32_t Left = 0;
    int32_t Bottom = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    bool operator==(const PdfRect&) const = default;
};
PdfRect ParseRect(std::string_view text);

// A decimal integer with an optional sign; anything else (and overflow) gives defaultValue.
int64_t StrToInt64Def(std::string_view text, int64_t defaultValue);
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);
// The same integer, or none.
std::optional<int64_t> IntegerValue(std::string_view text);

// ---- TPDFAnalyst ---------------------------------------------------------

enum class XrefKind : uint8_t { Table, Stream };

struct XrefSection {
    int64_t Offset = -1;
    XrefKind Kind = XrefKind::Table;
    // The objects the section lists as in use (with a hybrid file's stream), in its order;
    // what a revision wrote.
    std::vector<int32_t> Objects;
    bool operator==(const XrefSection&) const = default;
};

class TPDFAnalyst {
public:
    TPDFAnalyst();
    virtual ~TPDFAnalyst();
    TPDFAnalyst(const TPDFAnalyst&) = delete;
    TPDFAnalyst& operator=(const TPDFAnalyst&) = delete;

    void Clear();
    [[noreturn]] void Fail(const std::string& message);
    // Opens the file read-only, holding writers off while it stays open, and analyses it.
    void Open(const std::string& fileName);
    // Analyses an already opened stream (tests, fuzzing); the analyst takes it over.
    void OpenStream(std::unique_ptr<ByteStream> stream, const std::string& fileName);

    // Fields, read access.
    ByteStream* Stream() const { return stream_.get(); }
    // The byte offset of each object that lives in the file itself (free entries give theirs
    // too); -1 for the others, also for members of object streams.
    const std::vector<int64_t>& ObjectOffsets() const { return store_.Offsets(); }
    // Where each object lives, and its bytes wherever that is.
    ObjectStore& Objects() { return store_; }
    const ObjectStore& Objects() const { return store_; }
    bool IsFree(int32_t id) const;
    // The smallest offset after `after` where an object of the file (not a free entry, whose
    // number is no offset) or a cross-reference section begins; the file's size when none does.
    int64_t NextObjectStart(int64_t after) const;
    const std::string& Version() const { return version_; }
    const std::string& FileName() const { return fileName_; }
    int32_t ObjectCount() const { return objectCount_; }
    int32_t PageCount() const { return pageCount_; }
    int32_t RootId() const { return rootId_; }
    int32_t InfoId() const { return infoId_; }
    int32_t MetadataId() const { return metadataId_; }
    int32_t FirstPageId() const { return firstPageId_; }
    int32_t PagesId() const { return pagesId_; }
    int32_t OutlinesId() const { return outlinesId_; }
    bool Encrypted() const { return encrypted_; }
    bool Failed() const { return failed_; }
    bool HasStructTree() const { return hasStructTree_; }
    PdfRect MediaBox() const { return mediaBox_; }
    // The sections' places in the file as decimal texts, newest first.
    StringList XrefOffsets() const;
    // The cross-reference sections along /Prev, newest first.
    const std::vector<XrefSection>& XrefSections() const { return xrefSections_; }
    // The catalog's /Version (a later version than the header's), empty when it has none.
    const std::string& CatalogVersion() const { return catalogVersion_; }
    bool Linearized() const { return linearized_; }
    // The raw bytes of the newest trailer's /ID array value ("[<...><...>]"), empty when it has none.
    const std::string& TrailerId() const { return trailerId_; }
    // The password the next Open tries on an encrypted file; without one the empty password.
    // Clear keeps it, so that it is set once before Open.
    void SetPassword(std::optional<std::string> password) { password_ = std::move(password); }
    const std::optional<std::string>& Password() const { return password_; }
    // The handler of an encrypted file whose key was had; none for a plain file. An encrypted
    // file without one is still analysed as far as its key is not needed (pages, version, when
    // they are not in object streams), but its strings are not read.
    const SecurityHandler* Security() const { return security_.get(); }
    // Raises again why an encrypted file has no handler: EPasswordError when a password is
    // missing or wrong, EEncryptionError naming what else stands in the way. Nothing otherwise.
    void RethrowSecurityError() const
    {
        if (securityError_)
            std::rethrow_exception(securityError_);
    }
    // The newest trailer's /Encrypt value as written ("5 0 R"), for the update's trailer.
    const std::string& EncryptEntry() const { return encryptEntry_; }
    // What the reader had to repair in the file's cross-reference data, in short Japanese
    // texts; empty for a sound file. A repaired file's tables were read leniently or rebuilt
    // by scanning the file, so an update must list every object itself instead of relying on them.
    const StringList& Repairs() const { return repairs_; }
    // Where "%PDF-" begins: 0, or the length of what a mail or HTTP header put before it. The
    // offsets the file gives count from there; ObjectOffsets and XrefOffsets are places in the file.
    int64_t HeaderOffset() const { return headerOffset_; }
    bool Repaired() const { return !repairs_.empty(); }
    // Notes one repair (once).
    void AddRepair(const std::string& what);

    std::function<void(TPDFAnalyst&)> OnError;

    // ---- Object access ----
    bool IsValidId(int32_t id) const;
    bool IsValidIdText(std::string_view text) const;
    int32_t GetGeneration(int32_t id);
    void CheckObjectId(int32_t id) const;
    // None for a free object.
    std::optional<std::vector<uint8_t>> ReadObjectBytes(int32_t id, int64_t count);
    int64_t GetObjectSize(int32_t id);
    std::unique_ptr<MemoryStream> GetObjectStream(int32_t id);
    int32_t ReadIntegerObject(int32_t id);
    // On Stream(), positioned just after a key.
    int32_t ReadIntegerValue();
    bool ReadRefArrayObject(int32_t id, StringList& list);
    void ReadReferences(StringList& list);

    // ---- Page tree ----
    // Appends the page objects' numbers in page order; raises EPdfError when the tree cannot be walked.
    void ListPages(PageObjects* list);
    std::string FindMediaBoxText(int32_t id);

private:
    // The reader's own units that read the file's structure into the analyst.
    friend class XrefReader;
    friend class PageTreeWalk;
    friend class ObjectWalker;
    friend class TRevisionReader;

    // Fail with the place of the fault, for the detailed report.
    [[noreturn]] void Fail(const std::string& message, int32_t objectNumber, int64_t offset);
    // Every refusal: the error handler sees the analyst as it was, then the file is let go and
    // the fault raised again as it came.
    [[noreturn]] void Refuse(std::exception_ptr fault);

    // What Open does once the file is there: header, structure, encryption, catalog and pages.
    void Analyse();
    // The catalog, page tree and what else is read once the objects can be found.
    void ReadStructure(bool versionSupported);
    // The catalog, the page count and first page, and linearization.
    void ReadDocumentStructure();
    // Forgets everything read from the file but the file itself, its header and its version:
    // before a reconstruction, and as part of Clear.
    void ResetStructure();
    // All of ResetStructure but the object tables.
    void ResetAllButObjects();
    // Rebuilds the object table by scanning the file for object headers and trailers;
    // raises EPdfError when the file holds no usable objects.
    void Reconstruct();
    // The size of an object and whether "endobj" ends it (else the next header does).
    int64_t MeasureObject(int32_t id, bool& hasEnd);
    // True when the object's bytes can be had: an offset in the file or a place in an object stream.
    bool HasBytes(int32_t id) const;
    // True for an object that is in use and has bytes: what a catalog or page-tree root must be.
    bool IsUsable(int32_t id) const { return HasBytes(id) && !IsFree(id); }
    // The object's bytes, checked to start with its number.
    ObjectBytes OpenChecked(int32_t id);
    void ReadCatalog();
    void ReadPageCount();
    void ReadFirstPage();
    void ReadLinearized();
    int32_t ReadIntegerValue(ByteStream& stream);
    void ReadReferences(ByteStream& stream, StringList& list);
    // The same as numbers: a page tree's kids, which may be a million.
    void ReadReferences(ByteStream& stream, std::vector<int32_t>& list);
    template <typename List>
    void ReadReferencesInto(ByteStream& stream, List& list);
    template <typename List>
    bool ReadRefArrayInto(int32_t id, List& list);
    // Reads /Encrypt and authenticates; raises what the handler raises.
    void SetUpSecurity();
    // SetUpSecurity, keeping its error for RethrowSecurityError instead of failing the analysis.
    void OpenSecurity();
    // An object's text with its strings decrypted.
    std::string DecryptObjectText(int32_t id, int32_t generation, std::string_view text) const;

    std::unique_ptr<ByteStream> stream_;
    ObjectStore store_;
    std::string version_;
    std::string fileName_;
    int32_t objectCount_ = -1;
    int32_t pageCount_ = -1;
    int32_t rootId_ = -1;
    int32_t infoId_ = -1;
    int32_t metadataId_ = -1;
    int32_t firstPageId_ = -1;
    int32_t pagesId_ = -1;
    int32_t outlinesId_ = -1;
    bool encrypted_ = false;
    bool failed_ = false;
    bool hasStructTree_ = false;
    PdfRect mediaBox_;
    std::vector<XrefSection> xrefSections_;
    std::string trailerId_;
    std::string catalogVersion_;
    bool linearized_ = false;
    std::string encryptEntry_;
    std::optional<std::string> password_;
    std::unique_ptr<SecurityHandler> security_;
    std::exception_ptr securityError_;
    StringList repairs_;
    // The page list, once ListPages walked the tree.
    std::optional<PageObjects> pageList_;
    int64_t headerOffset_ = 0;
};

// The prefixes of an opened file that end at its revisions, opened as OpenStream opens each
// prefix on its own, but oldest first with each cross-reference section read once: the work
// grows with the number of revisions, not with its square. Where a prefix might read
// otherwise than the whole file's chain says (a repaired or encrypted file, a section that
// does not read cleanly on its own, a structure that does not open), that prefix is opened
// on its own.
class TRevisionReader {
public:
    explicit TRevisionReader(const TPDFAnalyst& file);
    ~TRevisionReader();
    TRevisionReader(const TRevisionReader&) = delete;
    TRevisionReader& operator=(const TRevisionReader&) = delete;

    // The prefix [0, end) whose newest section is the one at xrefOffset (a place in the file),
    // valid until the next call; calls come in rising order of end. Raises EPdfError as
    // OpenStream does. A prefix read section by section lists no sections
    // (XrefSections and XrefOffsets are empty).
    TPDFAnalyst& Open(int64_t xrefOffset, int64_t end);

private:
    // Reads the sections up to the one at chain_[last] into current_; false where a prefix
    // could read them otherwise.
    bool Advance(size_t last, ByteStream& window);
    TPDFAnalyst* OpenBySections(size_t last, int64_t end);
    TPDFAnalyst& OpenAlone(int64_t end);

    const TPDFAnalyst& file_;
    // The file's sections, oldest first, when each prefix can be read section by section.
    std::vector<int64_t> chain_;
    bool bySections_ = false;
    // Every section read so far, newer entries over older ones.
    std::unique_ptr<TPDFAnalyst> current_;
    // One section at a time, in an otherwise empty store.
    std::unique_ptr<TPDFAnalyst> scratch_;
    size_t read_ = 0;
    int32_t rootId_ = -1;
    int32_t infoId_ = -1;
    std::optional<int64_t> newestSize_;
    std::string newestId_;
    std::unique_ptr<TPDFAnalyst> alone_;
};

// Returns normally when fileName does not exist or may be overwritten; raises
// EFileCreateError otherwise: read-only, locked by another open file description,
// or the very file that `source` holds open (same device and inode).
// With sourceMayBeTarget the open source passes (a save that replaces it through a new
// file never writes into it), unless another process is writing it.
void CheckWritable(const std::string& fileName, const TPDFAnalyst* source = nullptr, bool sourceMayBeTarget = false);

}  // namespace pdfparavel
