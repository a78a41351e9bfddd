#pragma once

// A signed PDF made at test time: one signature field over the whole file, signed with
// a throwaway key through the openssl tool (CMS, detached), so that pdfsig can check it.

#include "support/PdfBuilder.h"

#include <optional>
#include <string>

namespace pdfparavel::testing {

// certification: 0 for an approval signature, else the /DocMDP level /P (1-3) of a
// certifying one. None when the openssl tool is missing or fails (the reason in `why`).
std::optional<std::string> MakeSignedPdf(const TempDir& dir, const std::string& name, int certification,
                                         std::string& why);

}  // namespace pdfparavel::testing
