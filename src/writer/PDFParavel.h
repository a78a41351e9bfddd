#pragma once

// The incremental update writer and the page-number functions.

#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "model/Persistent.h"
#include "platform/Stream.h"
#include "reader/PDFAnalyst.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pdfparavel {

class TSaveBatch;
struct SourceState;

// Page numbers (from 1) and page object numbers, through a page list from ListPages.
int32_t PageNumberOfObject(int32_t objectNumber, const PageObjects& pageList);
int32_t PageObjectOfNumber(int32_t pageNumber, const PageObjects& pageList);

// The offsets of the new objects of one save; slot k holds the offset of object k + 1.
class TPDFObjMemManager : public TPersistent {
public:
    TPDFObjMemManager(int32_t initialCapacity, int32_t growBy);
    ~TPDFObjMemManager() override;
    void Grow();

    int32_t Capacity() const { return capacity_; }
    int32_t GrowBy() const { return growBy_; }
    int64_t* Items() { return items_.data(); }

    int32_t Count = 0;

private:
    int32_t capacity_;
    int32_t growBy_;
    std::vector<int64_t> items_;
};

// An entry set or removed by key ("/Trapped", "/Lang", "/Duplex"): the value as it is written,
// empty to remove the entry.
struct TPDFEntryEdit {
    std::string Key;
    std::string Value;
    bool operator==(const TPDFEntryEdit&) const = default;
};

// What the user changed. A value that did not change is written exactly as it stood
// in the source (its raw bytes, kept by the model); a changed one is built from the
// model. Everything set means: build every value from the model.
struct TPDFChangeSet {
    bool Title = true;
    bool Subject = true;
    bool Author = true;
    bool Keywords = true;
    bool Creator = true;
    bool Producer = true;
    bool CreationDate = true;
    bool ModDate = true;
    bool PageLayout = true;
    bool PageMode = true;
    bool OpenAction = true;
    bool ViewerPreferences = true;
    // /Trapped and every key outside the eight are carried over unless the
    // information dictionary is started afresh.
    bool KeepOtherInfoEntries = true;
    // The catalog's /Metadata entry left out of the new catalog and the old packet blanked:
    // with an information dictionary started afresh, the file keeps no metadata readable.
    bool RemoveMetadata = false;
    // Entries beyond the ones above, each set or removed on its own; every other entry stays as
    // it stood: of the information dictionary (/Trapped, keys of the user's own), of the catalog
    // (/Lang) and of the viewer preferences (the print settings).
    std::vector<TPDFEntryEdit> InfoEntries;
    std::vector<TPDFEntryEdit> CatalogEntries;
    std::vector<TPDFEntryEdit> PreferenceEntries;

    static TPDFChangeSet Nothing();
    // True when no entry changes, the information dictionary's other entries are kept and the
    // metadata stays.
    bool ChangesNothing() const;
};

// How a save treated the previous information object.
enum class TBlankResult { Blanked, NoOldInfo, LeftAlone, LeftAloneSigned };

class TPDFParavel : public TPersistent {
public:
    TPDFParavel();
    ~TPDFParavel() override;

    // Writes fileName: the source's bytes, then the update. The target appears only
    // when the whole save succeeded and the written file, read back by the reader, holds
    // what was written; an existing target is replaced atomically (in place only when its
    // folder takes no new file). Raises EWriteError when the output failed, EPdfError
    // when the source or the target cannot be used. Returns what became of the previous
    // information object (also LastBlankResult).
    TBlankResult Save(TPDFAnalyst& analyst, const std::string& fileName);

    // The steps, on an output stream; public for tests.
    void WriteCatalog(TPDFAnalyst& analyst, ByteStream& output);
    void WriteTrailer(TPDFAnalyst& analyst, ByteStream& output);
    void WriteInfoObject(TPDFAnalyst& analyst, ByteStream& output);
    // The new metadata stream, when PrepareMetadata gave one.
    void WriteMetadataObject(ByteStream& output);
    // Where the catalog has XMP metadata and an information value changed: the packet
    // with the changed properties updated, written in the update as the new version of
    // the metadata stream object. Nothing when the packet cannot be read or edited.
    void PrepareMetadata(TPDFAnalyst& analyst);
    void WriteXrefSection(TPDFAnalyst& analyst, ByteStream& output);
    // The section as a cross-reference stream object with the trailer's keys, for sources whose newest section is one.
    void WriteXrefStream(TPDFAnalyst& analyst, ByteStream& output);
    // One entry of the update's cross-reference section.
    struct XrefEntry {
        ObjectPlace Place = ObjectPlace::Free;
        int64_t Field = 0;       // the place in the output or the source, or the object stream's number
        int64_t Generation = 0;  // or the index in the object stream
    };
    // The entries in the order they are written, and the runs of object numbers they stand for.
    struct XrefEntryList {
        std::vector<std::pair<int32_t, int32_t>> Subsections;  // first number and count
        std::vector<XrefEntry> Entries;
    };
    XrefEntry OldEntryOf(TPDFAnalyst& analyst, int32_t id) const;
    // The update's entries, built once for either encoder; a stream section adds its own entry.
    XrefEntryList UpdateEntries(TPDFAnalyst& analyst) const;
    // The trailer's "/ID [...]": the file's permanent identifier and a new changing half
    // from the old identifier and the output's bytes [from, to); none when the file has none.
    std::optional<std::string> UpdateIdentifier(TPDFAnalyst& analyst, ByteStream& output, int64_t from, int64_t to);
    static bool NeedsXrefStream(const TPDFAnalyst& analyst);
    TBlankResult BlankOldInfo(TPDFAnalyst& analyst, ByteStream& output);
    // The version of the catalog's metadata stream that the update replaces, blanked in place
    // like the information object: its data becomes an empty packet of the same length, so that
    // the stream, its /Length and every other byte stay as they were. Left where the data is
    // compressed, in an object stream, or in a signed file. NoOldInfo: the update replaces none.
    TBlankResult BlankOldMetadata(TPDFAnalyst& analyst, ByteStream& output);

    TPDFDocView DocView;
    TPDFDocInfo DocInfo;
    TPDFChangeSet Changes;
    // Set by a caller that means to replace the open source itself: Save then accepts
    // the source's own path (the new bytes go to a new file that is renamed over it).
    bool ReplaceSource = false;
    // Shared by the saves of a batch (see TSaveBatch); none for a single save.
    TSaveBatch* Batch = nullptr;
    std::unique_ptr<TPDFObjMemManager> MemManager;
    // Called by Save once the source's bytes are copied; lets tests change the source there.
    std::function<void()> OnSourceCopied;

    // True when a save would leave every value, entry and the metadata as they are: no change,
    // or only an information dictionary started afresh that has no entry to drop (read whole,
    // nothing besides the values the form shows) or metadata removed from a catalog with none.
    bool ChangesNothingIn(const TPDFAnalyst& analyst) const;

    // The save of a document nothing of which was changed: in place nothing is written; to
    // another file, an exact copy of the source, made as safely as Save's file.
    void SaveUnchanged(TPDFAnalyst& analyst, const std::string& fileName);

    // What the last Save did with the previous information object.
    TBlankResult LastBlankResult() const { return lastBlankResult_; }
    // What the last Save did with the metadata packet the update replaced.
    TBlankResult LastMetadataBlankResult() const { return lastMetadataBlankResult_; }
    // True when the last Save changed information values but left the file's XMP metadata as it
    // was because the packet could not be read as XMP.
    bool MetadataLeftAsItWas() const { return metadataLeftAsItWas_; }

private:
    // The update after the copied source, and the blanks inside it: what became of the old
    // information object and of the old metadata packet.
    std::pair<TBlankResult, TBlankResult> WriteUpdate(TPDFAnalyst& analyst, ByteStream& output,
                                                      const std::string& catalog);
    TBlankResult SaveByAppending(TPDFAnalyst& analyst, const std::string& fileName, const std::string& catalog,
                                 const SourceState& before);
    // The new catalog object, "N 0 obj ... endobj\n", built from the source's catalog.
    std::string CatalogObject(TPDFAnalyst& analyst);
    void WriteObject(ByteStream& output, std::string text, std::string& kept);

    // Slot Count of MemManager takes an offset; Advance moves on to the next new object.
    void RecordOffset(int64_t offset);
    int64_t RecordedOffset(int32_t index) const;
    void Advance();

    TBlankResult lastBlankResult_ = TBlankResult::NoOldInfo;
    TBlankResult lastMetadataBlankResult_ = TBlankResult::NoOldInfo;
    // The two objects of the last update as written, for reading them back.
    std::string writtenCatalog_;
    // The handler the new metadata stream is encrypted with; none for a plain file.
    const SecurityHandler* metadataSecurity_ = nullptr;
    std::string writtenInfo_;
    std::optional<std::string> newMetadata_;
    bool metadataLeftAsItWas_ = false;
    int32_t newMetadataId_ = -1;
    // The metadata stream the update replaces, whose old data is blanked; -1 for none.
    int32_t replacedMetadataId_ = -1;
    int32_t newMetadataGeneration_ = 0;
    int64_t newMetadataOffset_ = -1;
};

}  // namespace pdfparavel
