#pragma once

// Writing a file so that it appears whole or not at all: the bytes go into a
// temporary file beside the target, which replaces the target only on Commit.

#include "platform/FileSystem.h"
#include "platform/StopRequest.h"
#include "platform/Stream.h"

#include <sys/types.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pdfparavel {

// What the saves of one batch share: each folder is listed for stale temporary files once,
// on the first save into it, instead of once per save (a batch in one folder would
// otherwise list it N times), and whether the user asked the command to stop. Safe to share
// between saves that run at once.
class TSaveBatch {
public:
    explicit TSaveBatch(const TStopRequest* stop = nullptr) : stop_(stop) {}
    // Throws EInterrupted once the user asked to stop: a save calls it between its steps, never
    // while it changes the target itself.
    void ThrowIfStopped() const
    {
        if (stop_)
            stop_->ThrowIfRequested();
    }
    // Removes the stale temporary files of saves to `targetName` in `folder`.
    void RemoveStaleFor(const std::string& folder, const std::string& targetName);

private:
    const TStopRequest* stop_;
    std::mutex mutex_;
    // folder -> target name -> stale temporary files found when the folder was listed
    std::map<std::string, std::map<std::string, std::vector<std::string>>> found_;
};

class TSafeTarget {
public:
    // Creates the private (0600) temporary file in the target's folder (a symbolic
    // link is followed, so the file it leads to is the one replaced), after removing
    // the temporary files that earlier, killed or interrupted saves to the same target left
    // (those no running save holds). When the folder takes
    // no new file but the existing target may be written, the temporary file goes to
    // the system's temporary folder and Commit writes it over the target in place.
    // Errors name `target`, never the temporary file.
    // A new target gets `newFileMode` less the umask. With a batch, the folder's stale
    // temporaries are the batch's (see TSaveBatch). The temporary file in the system's folder is
    // named for the target's identity, so that the next save of the same target finds what a
    // killed one left there. With FolderRefusal::LeaveToCaller no such file is made: the object
    // only says FolderRefused(), and the caller changes the target its own way.
    enum class FolderRefusal { OverwriteTarget, LeaveToCaller };
    explicit TSafeTarget(const std::string& target, mode_t newFileMode = 0666, TSaveBatch* batch = nullptr,
                         FolderRefusal refusal = FolderRefusal::OverwriteTarget);
    // Without a Commit the temporary file is removed and the target stays as it was.
    ~TSafeTarget();
    TSafeTarget(const TSafeTarget&) = delete;
    TSafeTarget& operator=(const TSafeTarget&) = delete;

    FileStream& Stream() { return *stream_; }
    const std::string& TemporaryPath() const { return temporaryPath_; }
    const std::string& TargetPath() const { return targetPath_; }
    // True when the target can only be overwritten in place (no atomic rename).
    bool InPlace() const { return inPlace_; }
    // True when the folder took no temporary file and the caller was left to change the target.
    bool FolderRefused() const { return !stream_ && temporaryPath_.empty(); }

    // Puts the data on disk and closes the temporary file, every step checked; the file
    // may then be read back. Returns the file's identity so that a reader can be sure it
    // reads this very file.
    FileIdentity Finish();
    // Gives the finished file its final permissions and puts it in the target's place.
    void Commit();
    // For a save in place: the target must still be the file that was read, of the size it had,
    // when Commit replaces it; otherwise Commit throws EPdfError (kReplacedWhileSaving).
    void RequireTarget(const FileIdentity& identity, int64_t size);

private:
    struct Ownership {
        mode_t Mode;
        uid_t Owner;
        gid_t Group;
    };

    void CreateTemporary(const std::string& folder, const std::string& name);
    void CheckTargetAsRead() const;
    void HoldTemporary();
    void ApplyFinalPermissions(int fd) const;
    void ReplaceByRename();
    void OverwriteInPlace();

    std::string shownName_;
    std::string targetPath_;
    TSaveBatch* batch_;
    std::string temporaryPath_;
    std::optional<Ownership> previous_;
    mode_t newFileMode_ = 0644;
    std::unique_ptr<FileStream> stream_;
    std::optional<FileIdentity> finished_;
    std::optional<std::pair<FileIdentity, int64_t>> expected_;
    bool inPlace_ = false;
    bool committed_ = false;
    int holder_ = -1;
};

// The saves' own check for a stop: a save of its own (no batch) runs to its end.
inline void ThrowIfStopped(const TSaveBatch* batch)
{
    if (batch)
        batch->ThrowIfStopped();
}

// The path that a save to `path` actually replaces: symbolic links followed.
std::string ResolveTargetPath(const std::string& path);

// True for a name that a save to `targetName` gives its temporary file:
// "." + targetName (cut to its first 200 bytes) + "." + eight of [a-z0-9] + ".tmp".
bool IsTemporaryNameOf(const std::string& name, const std::string& targetName);

}  // namespace pdfparavel
