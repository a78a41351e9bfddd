#include "model/PDFInfo.h"

#include "model/PDFDictionary.h"
#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"

#include <exception>

namespace pdfparavel {

namespace {

// The values gathered from one information dictionary before they are stored.
struct InfoValues {
    std::string Title;
    std::string Subject;
    std::string Author;
    std::string Keywords;
    std::string Creator;
    std::string Producer;
    std::string CreationDate;
    std::string ModDate;
    bool Trapped = false;
};

struct TextKey {
    std::string_view Key;
    std::string InfoValues::*Field;
};

constexpr TextKey TextKeys[] = {
    {"/Title", &InfoValues::Title},       {"/Subject", &InfoValues::Subject}, {"/Author", &InfoValues::Author},
    {"/Keywords", &InfoValues::Keywords}, {"/Creator", &InfoValues::Creator}, {"/Producer", &InfoValues::Producer},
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
// such as "Feb. 2003" does not turn into a date.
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
    if (!analyst->IsValidId(analyst->InfoId()) || analyst->Encrypted())
        return;
    InfoValues found;
    std::vector<TPDFRawEntry> entries;
    // A damaged dictionary gives what could be read; nothing here stops the file from opening.
    try {
        if (const auto stream = OpenObjectValue(*analyst, analyst->InfoId()))
            entries = ReadDictionary(*stream);
        for (const TPDFRawEntry& entry : entries) {
            for (const TextKey& text : TextKeys) {
                if (entry.Key == text.Key)
                    found.*text.Field = ReadTextValue(*analyst, entry.Value, allowMultiByte);
            }
            if (entry.Key == "/CreationDate")
                found.CreationDate = ReadDateValue(*this, *analyst, entry.Value);
            else if (entry.Key == "/ModDate")
                found.ModDate = ReadDateValue(*this, *analyst, entry.Value);
            else if (entry.Key == "/Trapped")
                ApplyTrapped(entry.Value, found.Trapped);
        }
    } catch (const std::exception&) {
        // Keep what was gathered.
    }
    SetValues(found.Title, found.Subject, found.Author, found.Keywords, found.Creator, found.Producer,
              found.CreationDate, found.ModDate, found.Trapped);
    RawEntries = std::move(entries);
}

}  // namespace pdfparavel
