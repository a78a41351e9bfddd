#include "model/PDFInfo.h"

#include "model/PDFDictionary.h"
#include "platform/ByteClass.h"
#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"

#include <exception>

namespace pdfparavel {

namespace {

struct TextKey {
    std::string_view Key;
    std::string TPDFDocInfo::*Field;
};

constexpr TextKey TextKeys[] = {
    {"/Title", &TPDFDocInfo::Title},       {"/Subject", &TPDFDocInfo::Subject}, {"/Author", &TPDFDocInfo::Author},
    {"/Keywords", &TPDFDocInfo::Keywords}, {"/Creator", &TPDFDocInfo::Creator}, {"/Producer", &TPDFDocInfo::Producer},
};

const Clock& DefaultClock()
{
    static const SystemClock clock;
    return clock;
}

std::string ReadTextValue(TPDFAnalyst& analyst, const std::string& value, bool allowMultiByte)
{
    std::string text;
    if (const auto stream = ResolveValue(analyst, value))
        ReadPdfString(*stream, allowMultiByte, text);
    return text;
}

// A date given as a literal string, or as a hexadecimal one, directly or through a reference.
// A short date is completed only when the string has a date's form, so that a text
// such as "Feb. 2003" does not turn into a date. A "-" in the file is no date: only
// the user's "-" means now.
std::string ReadDateValue(TPDFDocInfo& info, TPDFAnalyst& analyst, const std::string& value)
{
    const auto stream = ResolveValue(analyst, value);
    if (!stream)
        return {};
    const int64_t start = stream->Position();
    std::string text;
    ReadPdfString(*stream, true, text);
    stream->Seek(start);
    std::string date;
    const int first = PeekSignificant(*stream);
    if (first == '(') {
        try {
            info.ReadPdfDate(*stream, date);
        } catch (const EReadError&) {
            return {};
        }
    } else if (first == '<') {
        date = KeepDateCharacters(text);
    }
    if (date == "-")
        return {};
    return IsPdfDateText(text) ? PadPdfDate(date) : date;
}

void ApplyTrapped(std::string_view value, bool& trapped)
{
    if (EqualsIgnoringCase(value, "/True"))
        trapped = true;
    else if (EqualsIgnoringCase(value, "/False") || EqualsIgnoringCase(value, "/Unknown"))
        trapped = false;
}

}  // namespace

TPDFDocInfo::TPDFDocInfo() = default;

TPDFDocInfo::~TPDFDocInfo() = default;

void TPDFDocInfo::Assign(const TPersistent& source)
{
    const auto* info = dynamic_cast<const TPDFDocInfo*>(&source);
    if (!info || info == this)
        return;
    SetValues(info->Title, info->Subject, info->Author, info->Keywords, info->Creator, info->Producer,
              info->CreationDate(), info->ModDate(), info->Trapped);
    RawEntries = info->RawEntries;
    ReadWhole = info->ReadWhole;
}

void TPDFDocInfo::SetValues(const std::string& title, const std::string& subject, const std::string& author,
                            const std::string& keywords, const std::string& creator, const std::string& producer,
                            const std::string& creationDate, const std::string& modDate, bool trapped)
{
    Title = title;
    Subject = subject;
    Author = author;
    Keywords = keywords;
    Creator = creator;
    Producer = producer;
    SetCreationDate(creationDate);
    SetModDate(modDate);
    Trapped = trapped;
}

void TPDFDocInfo::SetCreationDate(const std::string& candidate)
{
    AcceptPdfDate(candidate, creationDate_, clock_ ? *clock_ : DefaultClock());
}

void TPDFDocInfo::SetModDate(const std::string& candidate)
{
    AcceptPdfDate(candidate, modDate_, clock_ ? *clock_ : DefaultClock());
}

void TPDFDocInfo::ReadPdfDate(ByteStream& stream, std::string& date)
{
    pdfparavel::ReadPdfDate(stream, date);
}

void TPDFDocInfo::LoadFromAnalyst(TPDFAnalyst* analyst, bool allowMultiByte)
{
    CheckAnalyst(analyst);
    if (!analyst->IsValidId(analyst->InfoId()) || (analyst->Encrypted() && !analyst->Security()))
        return;
    // Gathered apart and then assigned: a date the file lacks keeps this object's value.
    TPDFDocInfo found;
    // A damaged dictionary gives what could be read; nothing here stops the file from opening.
    found.ReadWhole = false;
    try {
        // Read where it stands, not copied first: an information dictionary of any size is read whole.
        bool isStream = false;
        found.RawEntries = ReadObjectDictionary(*analyst, analyst->InfoId(), found.ReadWhole, &isStream);
        // An /Info that leads to a page, the page tree or a stream has no information to show or keep.
        if (isStream || IsDocumentStructure(*analyst, analyst->InfoId(), found.RawEntries)) {
            found.RawEntries.clear();
            found.ReadWhole = true;
        }
        for (const TPDFRawEntry& entry : found.RawEntries) {
            for (const TextKey& text : TextKeys) {
                if (entry.Key == text.Key)
                    found.*text.Field = ReadTextValue(*analyst, entry.Value, allowMultiByte);
            }
            if (entry.Key == "/CreationDate")
                found.SetCreationDate(ReadDateValue(found, *analyst, entry.Value));
            else if (entry.Key == "/ModDate")
                found.SetModDate(ReadDateValue(found, *analyst, entry.Value));
            else if (entry.Key == "/Trapped")
                ApplyTrapped(entry.Value, found.Trapped);
        }
    } catch (const EPdfError&) {
        // Keep what was gathered.
    }
    Assign(found);
}

}  // namespace pdfparavel
