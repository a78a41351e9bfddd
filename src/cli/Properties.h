#pragma once

// A document as the command line reports it: the reader's facts and the document
// properties, as one JSON object that show prints and set --from-json takes back.

#include "Json.h"

#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "model/XmpMetadata.h"
#include "reader/PDFAnalyst.h"

#include <iosfwd>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pdfparavel {
class EPdfError;
}

namespace pdfparavel::cli {

struct Document {
    TPDFAnalyst Analyst;
    PageObjects Pages;
    TPDFDocInfo Info;
    TPDFDocView View;
    // The catalog's XMP metadata, when there is some that could be read.
    std::optional<TXmpValues> Xmp;
    // The conformance its XMP metadata claims (PDF/A, PDF/UA), when the metadata could be read.
    std::optional<TXmpConformance> Conformance;
};

// Why a file gave no result, for the JSON "exitReason" field.
inline constexpr const char* kReasonRead = "read";  // missing, not a PDF, damaged
inline constexpr const char* kReasonEncrypted = "encrypted";
inline constexpr const char* kReasonRefused = "refused";  // the save would not be exact or is not allowed
inline constexpr const char* kReasonWrite = "write";      // the target could not be created or replaced
inline constexpr const char* kReasonSave = "save";        // the save failed on its way
inline constexpr const char* kReasonUsage = "usage";

// A failure with its message for the user and its reason for scripts.
struct Failure {
    std::string Message;
    std::string Reason;
};

// Opens and reads path, an encrypted file with `password` or the empty one; raises EPdfError,
// EEncryptionError (EPasswordError for a missing or wrong password) when it cannot be decrypted.
void LoadDocument(Document& document, const std::string& path,
                  const std::optional<std::string>& password = std::nullopt);
// The encryption of an opened file (null for a plain one), and the same for people.
Json EncryptionJson(const TPDFAnalyst& analyst);
void WriteEncryptionReadable(const TPDFAnalyst& analyst, std::ostream& out);
// One line for each thing the reader repaired; nothing for a sound file.
void WriteRepairsReadable(const TPDFAnalyst& analyst, std::ostream& out);
// A failure's message, with how to give a password where one was missing or wrong.
Failure OpenFailure(const EPdfError& error, const TPDFAnalyst& analyst);

// A file that could not be read: its message on err, and as JSON on out when asked.
void ReportReadFailure(const std::string& path, const Document& document, const EPdfError& error, bool json,
                       std::ostream& out, std::ostream& err);

// "info" and "view" of the document: the keys set --from-json understands.
Json PropertiesJson(const Document& document);
// The catalog's value of a view key (as written) when the lists have no code for it (code 0
// while the entry is there); empty otherwise. A save that does not change it keeps it.
std::string UnlistedViewValue(const TPDFDocView& view, std::string_view key, uint8_t code);
// The conformance the XMP metadata claims: {"pdfaPart", "pdfaConformance", "pdfuaPart"}, each
// null where none is claimed; and for people ("PDF/A-2B、PDF/UA-1", "なし").
Json ConformanceJson(const std::optional<TXmpConformance>& conformance);
std::string ConformanceText(const std::optional<TXmpConformance>& conformance);
// Everything show --json prints.
Json DocumentJson(const Document& document);
// {"file", "error", "exitReason"}: a failed file in JSON output.
Json FailureJson(const std::string& path, const Failure& failure);

// Leaves of a JSON object with their dotted paths ("info.Title", "view.OpenAction.Zoom"),
// in document order.
std::vector<std::pair<std::string, Json>> FlattenJson(const Json& object);

}  // namespace pdfparavel::cli
