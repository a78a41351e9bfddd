#pragma once

// A clean rewrite of a whole file through libqpdf: only what the newest revision references
// is written, under one cross-reference section; streams are copied as they are (decrypted and
// encrypted again where the file is encrypted, never decoded or compressed anew), the
// encryption (method, key and passwords) and the file's object streams are kept. Earlier
// revisions, unreferenced objects and the values they held are gone from the new file.

#include "writer/SafeTarget.h"

#include <sys/types.h>
#include <optional>
#include <string>

namespace pdfparavel {

// Writes `target` anew from the whole PDF file `source` (opened with `password`). The target
// appears only when everything succeeded and the written file, read back by our reader, has one
// revision, the same page count, the same information values and XMP packet and the same
// encryption as the source; no partial output remains. Raises EPdfError with the library's
// reason when it refuses the source or would have to repair it (the source is never changed),
// EWriteError when the output fails or the written file does not read back as it should.
// `document` is this process's reader of the document the rewrite comes from: where the target is
// that very file and its folder takes no new file, the rewrite is refused, since writing the new
// content over the old from its first byte could lose the document on any failure part-way.
void RewriteWhole(const std::string& source, const std::optional<std::string>& password, const std::string& target,
                  mode_t newFileMode = 0666, TSaveBatch* batch = nullptr, const FileStream* document = nullptr);

// A private folder (0700) in the system's temporary folder, removed with everything in it; for
// the incremental save a rewrite starts from.
class TStageFolder {
public:
    TStageFolder();
    ~TStageFolder();
    TStageFolder(const TStageFolder&) = delete;
    TStageFolder& operator=(const TStageFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace pdfparavel
