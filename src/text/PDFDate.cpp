/*
 * Reads, checks, completes, shows and converts PDF date texts: fixed-position digit fields
 * YYYYMMDDHHmmSS, then an optional zone. The DateParts table gives each field's position, valid
 * range and fallback text. FormatPdfDate uses it for display and PdfDateToXmp for ISO separators.
 * The current time and zone offsets come from a Clock, so CurrentPdfDate and WithLocalZone can run
 * on a clock other than the system's.
 */
#include "text/PDFDate.h"

#include <algorithm>
#include <cstdio>

namespace pdfparavel {

namespace {

// The digit count of a full date, year to second.
constexpr size_t DateLength = 14;

bool IsDateCharacter(uint8_t byte)
{
    return (byte >= '0' && byte <= '9') || byte == '\'' || byte == '+' || byte == '-' || byte == 'Z' || byte == 'z';
}

// A decimal number with an optional leading sign; -1 when the text is not one.
int PartValue(std::string_view part)
{
    // A lone sign or empty text has no digits and gives -1 at the next check; "-07" gives -7,
    // which falls outside every range in DateParts.
    size_t i = part.empty() || (part[0] != '+' && part[0] != '-') ? 0 : 1;
    if (i == part.size())
        return -1;
    int value = 0;
    for (; i < part.size(); ++i) {
        if (part[i] < '0' || part[i] > '9')
            return -1;
        value = value * 10 + (part[i] - '0');
    }
    return part[0] == '-' ? -value : value;
}

// One fixed-width field of a full date: where it stands, the range a valid value lies in, and the
// text shown instead of a value outside it.
struct DatePart {
    size_t Start;
    size_t Length;
    int Lowest;
    int Highest;
    std::string_view Default;
};

constexpr DatePart DateParts[] = {
    {0, 4, 0, 9999, "2000"}, {4, 2, 1, 12, "01"},  {6, 2, 1, 31, "01"},
    {8, 2, 0, 23, "00"},     {10, 2, 0, 59, "00"}, {12, 2, 0, 59, "00"},
};

}  // namespace

void ReadPdfDate(ByteStream& stream, std::string& date)
{
    date.clear();
    // The loop ends only at ")", so the parenthesis is consumed; the letter and colon of a "D:"
    // prefix are dropped, as in "D:2001)" giving "2001".
    for (uint8_t byte = stream.ReadByte(); byte != ')'; byte = stream.ReadByte()) {
        if (IsDateCharacter(byte))
            date.push_back(static_cast<char>(byte));
    }
}

std::string KeepDateCharacters(std::string_view text)
{
    std::string date;
    for (const char c : text) {
        if (IsDateCharacter(static_cast<uint8_t>(c)))
            date.push_back(c);
    }
    return date;
}

void AcceptPdfDate(std::string_view candidate, std::string& date, const Clock& clock)
{
    if (candidate == "-") {
        CurrentPdfDate(date, clock);
        return;
    }
    if (candidate.size() >= DateLength)
        date = candidate;
}

bool IsPdfDateText(std::string_view text)
{
    if (text.starts_with("D:"))
        text.remove_prefix(2);
    // An all-digit text makes find_first_not_of give npos, which becomes the size. Example:
    // "200102+09'00'" has six digits and the zone "+09'00'", so it passes; "20010" fails the even
    // rule.
    const size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    if (digits < 4 || digits > DateLength || digits % 2 != 0)
        return false;
    const std::string_view zone = text.substr(digits);
    if (zone.empty())
        return true;
    const bool zoneMark = zone[0] == 'Z' || zone[0] == 'z' || zone[0] == '+' || zone[0] == '-';
    return zoneMark && zone.find_first_not_of("0123456789'", 1) == std::string_view::npos;
}

std::string PadPdfDate(std::string_view date)
{
    // Year, then month, day, hour and minute: each may be the last part given.
    static constexpr std::string_view Defaults = "00000101000000";
    // Example: "200102+09'00'" has six digits, so Defaults from offset 6 ("01000000") goes in
    // before the zone, giving "20010201000000+09'00'". Full and malformed texts come back
    // unchanged.
    size_t digits = 0;
    while (digits < date.size() && date[digits] >= '0' && date[digits] <= '9')
        ++digits;
    if (digits < 4 || digits >= DateLength || digits % 2 != 0)
        return std::string(date);
    std::string padded(date.substr(0, digits));
    padded += Defaults.substr(digits);
    padded += date.substr(digits);
    return padded;
}

void CurrentPdfDate(std::string& date, const Clock& clock)
{
    const LocalDateTime now = clock.Now();
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", now.Year, now.Month, now.Day, now.Hour, now.Minute,
                  now.Second);
    date = text;
    date += ZoneSuffix(now.OffsetMinutes);
}

std::string ZoneSuffix(int offsetMinutes)
{
    if (offsetMinutes == 0)
        return "Z";
    // Example: -540 gives "-09'00'" and 330 gives "+05'30'"; the hour is taken modulo 100 so it
    // stays two digits.
    const int size = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[32];
    std::snprintf(text, sizeof text, "%c%02d'%02d'", offsetMinutes < 0 ? '-' : '+', size / 60 % 100, size % 60);
    return text;
}

std::string WithLocalZone(std::string_view digits, const Clock& clock)
{
    // The offset is asked for the given moment, not for now, so a date on the other side of a
    // daylight-saving change gets the offset it had then.
    if (digits.size() != DateLength || DigitsOnly(digits) != digits)
        return std::string(digits);
    const auto part = [digits](size_t start, size_t length) { return PartValue(digits.substr(start, length)); };
    LocalDateTime local{part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2), part(12, 2), 0};
    return std::string(digits) + ZoneSuffix(clock.OffsetMinutesAt(local));
}

void CurrentPdfDate(std::string& date)
{
    CurrentPdfDate(date, SystemClock());
}

void FormatPdfDate(std::string_view date, std::string& display)
{
    display.clear();
    if (date.size() < DateLength)
        return;
    static constexpr std::string_view Separators[] = {"", ".", ".", " ", ":", ":"};
    for (size_t i = 0; i < std::size(DateParts); ++i) {
        const DatePart& part = DateParts[i];
        const std::string_view text = date.substr(part.Start, part.Length);
        // A field outside its range shows its default: "20011332000000" shows "2001.01.01
        // 00:00:00".
        const int value = PartValue(text);
        display += Separators[i];
        display += value >= part.Lowest && value <= part.Highest ? text : part.Default;
    }
}

std::string PdfDateToXmp(std::string_view date)
{
    if (date.starts_with("D:"))
        date.remove_prefix(2);
    if (!IsPdfDateText(date))
        return {};
    // The validated digit count (even, 4 to 14) decides how many parts are written; "20010203"
    // gives "2001-02-03".
    const size_t digits = std::min(date.find_first_not_of("0123456789"), date.size());
    static constexpr std::string_view Separators[] = {"", "-", "-", "T", ":", ":"};
    std::string iso;
    for (size_t i = 0; i < std::size(DateParts) && DateParts[i].Start < digits; ++i)
        iso += std::string(Separators[i]) + std::string(date.substr(DateParts[i].Start, DateParts[i].Length));
    // ISO 8601 has no hour without its minute.
    if (digits == 10)
        iso += ":00";
    const std::string_view zone = date.substr(digits);
    // A zone is kept only when the hour is present; "+09'00'" and "+09" both become "+09:00", and
    // a zone with one digit is dropped.
    if (zone.empty() || digits < 10)
        return iso;
    if (zone[0] == 'Z' || zone[0] == 'z')
        return iso + "Z";
    const std::string zoneDigits = DigitsOnly(zone);
    if (zoneDigits.size() < 2)
        return iso;
    return iso + zone[0] + zoneDigits.substr(0, 2) + ":" + (zoneDigits.size() >= 4 ? zoneDigits.substr(2, 2) : "00");
}

std::string XmpDateToPdf(std::string_view date)
{
    std::string digits;
    size_t i = 0;
    // A "-" counts as the zone's sign only after the eight date digits. Collecting stops at
    // fourteen digits, leaving i on whatever follows the seconds.
    for (; i < date.size() && digits.size() < DateLength; ++i) {
        const char c = date[i];
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else if (c == '+' || c == 'Z' || c == 'z' || (c == '-' && digits.size() >= 8))
            break;
        else if (c != '-' && c != 'T' && c != ':')
            return {};
    }
    // Fractions of a second have no place in a PDF date.
    if (i < date.size() && date[i] == '.') {
        // Example: for "...04:05:06.5+09:00" i stands on "."; the loop moves it to "5" and the
        // step after it to "+".
        while (i + 1 < date.size() && date[i + 1] >= '0' && date[i + 1] <= '9')
            ++i;
        ++i;
    }
    if (digits.size() < 4 || digits.size() % 2 != 0)
        return {};
    const std::string_view zone = date.substr(std::min(i, date.size()));
    if (zone.empty())
        return digits;
    if (zone == "Z" || zone == "z")
        return digits + "Z";
    const std::string zoneDigits = DigitsOnly(zone);
    // Only the six-character "+HH:MM" form passes; "+0900" or "+09" give empty text.
    if ((zone[0] != '+' && zone[0] != '-') || zoneDigits.size() != 4 || zone.size() != 6 || zone[3] != ':')
        return {};
    return digits + zone[0] + zoneDigits.substr(0, 2) + "'" + zoneDigits.substr(2, 2) + "'";
}

std::string DigitsOnly(std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    }
    return digits;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace pdfparavel
