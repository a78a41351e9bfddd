#pragma once

// The way back for a change made to a file where it stands (an update appended to it, a few old
// bytes written over): before the change, its old length and every old byte it replaces are put
// on disk in a record of its own; the record goes once the change is complete or undone. A
// process killed half way (or a machine that stops) leaves the record, and whoever opens the
// file next puts the file back as it was, as a database puts back a change its journal names.
//
// The record lives in /var/tmp (the file's own folder may take no new file; the system's
// temporary folder where there is no /var/tmp), named for the file's identity, private to its
// owner. Only the process that holds the file's write lock may write, read or remove it: the one
// making the change, or the one putting it back.

#include "platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pdfparavel {

// Bytes the change writes over the old content: what was there and what goes there.
struct TReplacedBytes {
    int64_t Offset = 0;
    std::string Old;
    std::string New;
};

class TAppendJournal {
public:
    // Puts the record for the file `file`, of `oldSize` bytes growing to `newSize`, on disk.
    // Throws EWriteError naming `shownName` when it cannot: without it the change is not made.
    TAppendJournal(const FileIdentity& file, int64_t oldSize, int64_t newSize,
                   const std::vector<TReplacedBytes>& replaced, const std::string& shownName);
    // Without Remove the record stays for the next open: the change was neither completed nor
    // undone.
    ~TAppendJournal() = default;
    TAppendJournal(const TAppendJournal&) = delete;
    TAppendJournal& operator=(const TAppendJournal&) = delete;

    // The change is complete or undone: the record goes, for good (the removal is synced). False
    // when it could not be removed.
    bool Remove() noexcept;

private:
    std::string path_;
};

// Where the record of the file `file` is kept.
std::string AppendJournalPath(const FileIdentity& file);

// Before `path` is read: when a record says a change of this file was cut off, the file is put
// back as it was before that change, and the record goes. A record the file no longer fits (the
// file was changed otherwise since) is dropped and the file left alone. Nothing happens while
// another open description holds a lock on the file (a change still running, or a reader), or
// when the file cannot be written. Never throws: the file is then read as it is.
void RecoverInterruptedAppend(const std::string& path) noexcept;

}  // namespace pdfparavel
