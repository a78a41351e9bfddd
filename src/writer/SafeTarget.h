#pragma once

// Writing a file so that it appears whole or not at all: the bytes go into a
// temporary file beside the target, which replaces the target only on Commit.

#include "platform/Stream.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace pdfparavel {

class TSafeTarget {
public:
    // Creates the temporary file in the target's folder (a symbolic link is
    // followed, so the file it leads to is the one replaced). Raises EFileCreateError.
    explicit TSafeTarget(const std::string& target);
    // Without a Commit the temporary file is removed and the target stays as it was.
    ~TSafeTarget();
    TSafeTarget(const TSafeTarget&) = delete;
    TSafeTarget& operator=(const TSafeTarget&) = delete;

    FileStream& Stream() { return *stream_; }
    const std::string& TemporaryPath() const { return temporaryPath_; }
    const std::string& TargetPath() const { return targetPath_; }

    // Puts the data on disk, gives the file the permissions of the target it
    // replaces, and renames it over the target.
    void Commit();

private:
    struct Ownership {
        mode_t Mode;
        uid_t Owner;
        gid_t Group;
    };

    void KeepOwnership();

    std::string targetPath_;
    std::string temporaryPath_;
    std::optional<Ownership> previous_;
    std::unique_ptr<FileStream> stream_;
    bool committed_ = false;
};

// The path that a save to `path` actually replaces: symbolic links followed.
std::string ResolveTargetPath(const std::string& path);

}  // namespace pdfparavel
