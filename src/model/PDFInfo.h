#pragma once

// The document information dictionary as program text (UTF-8) and date texts.

#include "model/PDFDictionary.h"
#include "model/Persistent.h"
#include "platform/Clock.h"
#include "platform/Stream.h"

#include <string>
#include <vector>

namespace pdfparavel {

class TPDFAnalyst;

class TPDFDocInfo : public TPersistent {
public:
    TPDFDocInfo();
    ~TPDFDocInfo() override;
    void Assign(const TPersistent& source) override;

    void SetValues(const std::string& title, const std::string& subject, const std::string& author,
                   const std::string& keywords, const std::string& creator, const std::string& producer,
                   const std::string& creationDate, const std::string& modDate, bool trapped);
    void SetCreationDate(const std::string& candidate);
    void SetModDate(const std::string& candidate);
    void ReadPdfDate(ByteStream& stream, std::string& date);
    // Reads the entries at the top level of the information dictionary. A text or date
    // value is taken when it is a string, or a reference to an object holding one;
    // short dates are completed (PadPdfDate) before the acceptance rule.
    void LoadFromAnalyst(TPDFAnalyst* analyst, bool allowMultiByte);

    // The clock behind "-" in the acceptance rule; the system clock unless a test sets one.
    void SetClock(const Clock* clock) { clock_ = clock; }

    const std::string& CreationDate() const { return creationDate_; }
    const std::string& ModDate() const { return modDate_; }
    // Clears a date, which the acceptance rule cannot do.
    void ClearCreationDate() { creationDate_.clear(); }
    void ClearModDate() { modDate_.clear(); }

    // The six texts are read and written directly; the dates only through the acceptance rule.
    std::string Title;
    std::string Subject;
    std::string Author;
    std::string Keywords;
    std::string Creator;
    std::string Producer;
    // True only when the file gives the name True, in any letter case.
    bool Trapped = false;

    // Every entry of the information dictionary that was read, in file order, with
    // its value's exact bytes: the writer keeps unchanged values exactly as they were.
    // Filled by LoadFromAnalyst and copied by Assign.
    std::vector<TPDFRawEntry> RawEntries;
    // False when the information dictionary could not be read to its closing ">>" (damaged,
    // cut, not a dictionary): RawEntries then may lack values the file holds, and a save
    // that keeps the old entries must not go ahead. Copied by Assign.
    bool ReadWhole = true;

private:
    std::string creationDate_;
    std::string modDate_;
    const Clock* clock_ = nullptr;
};

}  // namespace pdfparavel
