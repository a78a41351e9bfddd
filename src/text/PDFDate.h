#pragma once

// Date texts: a PDF date string without its "D:" prefix, such as 20010203040506+09'00'.

#include "platform/Clock.h"
#include "platform/Stream.h"

#include <string>
#include <string_view>

namespace pdfparavel {

// Reads up to and including the next ")", keeping only ' + - 0-9 Z z.
// Raises the stream read error when no ")" comes.
void ReadPdfDate(ByteStream& stream, std::string& date);

// The characters of a text that a date text keeps (' + - 0-9 Z z), for dates given
// as hexadecimal strings.
std::string KeepDateCharacters(std::string_view text);

// The acceptance rule: "-" gives the current time; fourteen characters or more
// are taken unchanged; anything shorter leaves `date` as it was.
void AcceptPdfDate(std::string_view candidate, std::string& date, const Clock& clock);

// Whether the text of a string value has the form of a PDF date: an optional "D:",
// the year and any of the later parts (an even number of digits), then nothing or a
// zone (Z, + or -, with only digits and apostrophes after it). "Feb. 2003" is not one.
bool IsPdfDateText(std::string_view text);

// Completes a short date text that the PDF standard allows (D:YYYY to
// D:YYYYMMDDHHmm, with or without a zone) with the standard defaults:
// month and day 01, time 00. The zone part is kept.
std::string PadPdfDate(std::string_view date);

// The zone part of a date text: "Z" for UTC, otherwise +HH'mm' or -HH'mm'.
std::string ZoneSuffix(int offsetMinutes);

// The current local time with the machine zone's offset.
void CurrentPdfDate(std::string& date, const Clock& clock);
void CurrentPdfDate(std::string& date);

// A date the user gives as fourteen digits (local wall-clock time) with the offset
// the machine's zone has at that time; any other text is returned unchanged.
std::string WithLocalZone(std::string_view digits, const Clock& clock);

// A date text in the XMP (ISO 8601) form: 2001-02-03T04:05:06+09:00, Z for UTC, no
// zone when the date has none; a shorter date gives the parts it has. Empty when the
// text is no date.
std::string PdfDateToXmp(std::string_view date);
// An XMP date back to a date text: 2001-02-03T04:05:06.5+09:00 gives
// 20010203040506+09'00'. Empty when the text is no XMP date.
std::string XmpDateToPdf(std::string_view date);

// Display form "yyyy.mm.dd hh:mm:ss", or empty for fewer than fourteen characters.
void FormatPdfDate(std::string_view date, std::string& display);

// The days of a month (1-12) of the Gregorian calendar: 28 to 31; 0 for another month.
int DaysInMonth(int year, int month);

// Keeps only the decimal digits of a text (the window's date edit boxes).
std::string DigitsOnly(std::string_view text);

}  // namespace pdfparavel
