/*
 * Tests the PDF date helpers: reading a date from a stream, accepting or ignoring a candidate,
 * padding short dates, recognising the date form, stamping the current time, converting to and
 * from XMP form, formatting for display and keeping digits. The tests that depend on the local
 * time zone set TZ through ZoneSetting, which puts the old value back when it goes out of scope.
 * FixedClock supplies an instant whose expected text is FixedClockDate.
 */
#include "text/PDFDate.h"

#include "platform/Errors.h"
#include "support/FixedClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace pdfparavel {
namespace {

using testing::FixedClock;
using testing::FixedClockDate;

// ReadPdfDate drops the "(D:" and any blanks, keeps the other characters up to ")", and leaves the
// stream just after it. "(D:20010203040506+09'00')" is 25 bytes long, so it stops at 25.
TEST(ReadPdfDate, KeepsDateCharactersUpToTheClosingParenthesis)
{
    struct Case {
        const char* input;
        const char* date;
        int64_t position;
    };
    const Case cases[] = {
        {"(D:20010203040506+09'00') /ModDate", "20010203040506+09'00'", 25},
        {"(D:19990101120000Z)", "19990101120000Z", 19},
        {"(D:2001)", "2001", 8},
        {"(D: 2001-02-03 zz)", "2001-02-03zz", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        MemoryStream stream{std::string_view(c.input)};
        std::string date = "previous";
        ReadPdfDate(stream, date);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(stream.Position(), c.position);
    }
}

// Unlike ReadPdfString, a missing ")" raises EReadError instead of returning the text read so far.
TEST(ReadPdfDate, RaisesWhenNoClosingParenthesisComes)
{
    MemoryStream stream{std::string_view("(D:2001")};
    std::string date;
    EXPECT_THROW(ReadPdfDate(stream, date), EReadError);
}

// "-" takes the clock's current date. Any candidate of fourteen or more characters is taken
// unchecked. Shorter ones, such as thirteen digits, the empty text or "--", leave the old value in
// place.
TEST(AcceptPdfDate, TakesNowLongTextsAndIgnoresShortOnes)
{
    const FixedClock clock;
    struct Case {
        const char* candidate;
        const char* result;
    };
    const Case cases[] = {
        {"-", FixedClockDate},
        {"20010203040506", "20010203040506"},
        {"20010203040506+09'00'", "20010203040506+09'00'"},
        {"not a date at all", "not a date at all"},  // fourteen or more characters are not tested
        {"2001020304050", "previous"},
        {"", "previous"},
        {"--", "previous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidate);
        std::string date = "previous";
        AcceptPdfDate(c.candidate, date, clock);
        EXPECT_EQ(date, c.result);
    }
}

// Missing month and day become 01 and missing hours, minutes and seconds become 00, up to fourteen
// digits, and a zone suffix is kept after them. Digit counts that are no whole step (three or five
// digits), fifteen digits, or a bare zone are returned unchanged.
TEST(PadPdfDate, CompletesShortDatesAndKeepsTheZone)
{
    struct Case {
        const char* date;
        const char* padded;
    };
    const Case cases[] = {
        {"2001", "20010101000000"},
        {"200102", "20010201000000"},
        {"20010203", "20010203000000"},
        {"2001020312", "20010203120000"},
        {"200102031205+09'00'", "20010203120500+09'00'"},
        {"2001Z", "20010101000000Z"},
        {"20010203040506+09'00'", "20010203040506+09'00'"},
        {"200102030405067", "200102030405067"},
        {"200", "200"},
        {"20010", "20010"},
        {"", ""},
        {"+09'00'", "+09'00'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(PadPdfDate(c.date), c.padded);
    }
}

// The "D:" prefix is optional, the year is required and further fields come in pairs. "Z" may be
// followed by 00'00', and the closing apostrophe of an offset may be missing. An offset written
// with a colon is refused.
TEST(IsPdfDateText, AcceptsTheDateFormOnly)
{
    struct Case {
        const char* text;
        bool isDate;
    };
    const Case cases[] = {
        {"D:2001", true},
        {"2001", true},
        {"D:20010203", true},
        {"D:200102031205+09'00'", true},
        {"D:20010203040506Z", true},
        {"D:20010203040506Z00'00'", true},
        {"D:20010203040506-05'00", true},
        {"Feb. 2003", false},
        {"D:200", false},
        {"D:20010", false},
        {"D:2001 Feb", false},
        {"D:2001020304050607", false},
        {"D:2001+09:00", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsPdfDateText(c.text), c.isDate);
    }
}

// Sets the process's time zone for one test and puts the old one back.
class ZoneSetting {
public:
    // Saves the old TZ before overwriting it. tzset makes the C library reread the variable, so
    // later local-time calls use the new zone.
    explicit ZoneSetting(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back the saved value, or removes TZ if it was unset before, so later tests see the
    // machine's own zone.
    ~ZoneSetting()
    {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Copying is deleted so that one setting is restored exactly once.
    ZoneSetting(const ZoneSetting&) = delete;
    ZoneSetting& operator=(const ZoneSetting&) = delete;

private:
    // Holds no value when TZ was unset at construction.
    std::optional<std::string> old_;
};

// The first call uses FixedClock and must give FixedClockDate exactly. For the zoned calls, the
// suffix after the fourteen digits must follow TZ: POSIX "JST-9" is nine hours east, "UTC0" gives
// "Z", and "<-0330>3:30" is three and a half hours west.
TEST(CurrentPdfDate, CarriesTheMachineZone)
{
    std::string date;
    CurrentPdfDate(date, FixedClock());
    EXPECT_EQ(date, FixedClockDate);
    struct Case {
        const char* zone;
        const char* suffix;
    };
    for (const Case& c : {Case{"JST-9", "+09'00'"}, Case{"UTC0", "Z"}, Case{"<-0330>3:30", "-03'30'"}}) {
        SCOPED_TRACE(c.zone);
        ZoneSetting zone(c.zone);
        CurrentPdfDate(date);
        EXPECT_EQ(date.substr(14), c.suffix);
        EXPECT_TRUE(IsPdfDateText(date));
    }
}

// The offset is the one in force on that date. Under the EST5EDT rule, January gives -05'00' and
// July gives -04'00'. Text of fewer than fourteen digits is returned unchanged. ZoneSuffix takes
// minutes east: -600 gives -10'00' and 345 gives +05'45'.
TEST(WithLocalZone, GivesTheOffsetTheZoneHasOnThatDate)
{
    struct Case {
        const char* zone;
        const char* digits;
        const char* date;
    };
    const Case cases[] = {
        {"JST-9", "20240115120000", "20240115120000+09'00'"},
        {"UTC0", "20240115120000", "20240115120000Z"},
        {"EST5EDT,M3.2.0,M11.1.0", "20240115120000", "20240115120000-05'00'"},
        {"EST5EDT,M3.2.0,M11.1.0", "20240715120000", "20240715120000-04'00'"},
        {"IST-5:30", "20240715120000", "20240715120000+05'30'"},
        {"JST-9", "2024011512000", "2024011512000"},
        {"JST-9", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.digits);
        ZoneSetting zone(c.zone);
        EXPECT_EQ(WithLocalZone(c.digits, SystemClock()), c.date);
    }
    EXPECT_EQ(ZoneSuffix(-600), "-10'00'");
    EXPECT_EQ(ZoneSuffix(345), "+05'45'");
}

// Each row must convert both ways unchanged. The checks after the loop go one way only: "Z00'00'"
// becomes "Z" and the "D:" prefix goes, and an hour without seconds becomes hh:mm ("04:00"). XMP
// fractions of a second are dropped, while an offset without its colon and text that is no date
// both give "".
TEST(XmpDates, ConvertBothWays)
{
    struct Case {
        const char* pdf;
        const char* xmp;
    };
    const Case cases[] = {
        {"20010203040506+09'00'", "2001-02-03T04:05:06+09:00"},
        {"20010203040506-05'30'", "2001-02-03T04:05:06-05:30"},
        {"20010203040506Z", "2001-02-03T04:05:06Z"},
        {"20010203040506", "2001-02-03T04:05:06"},
        {"20010203", "2001-02-03"},
        {"2001", "2001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf);
        EXPECT_EQ(PdfDateToXmp(c.pdf), c.xmp);
        EXPECT_EQ(XmpDateToPdf(c.xmp), c.pdf);
    }
    EXPECT_EQ(PdfDateToXmp("D:20010203040506Z00'00'"), "2001-02-03T04:05:06Z");
    EXPECT_EQ(PdfDateToXmp("2001020304+09'00'"), "2001-02-03T04:00+09:00");
    EXPECT_EQ(PdfDateToXmp("Feb. 2003"), "");
    EXPECT_EQ(XmpDateToPdf("2001-02-03T04:05:06.789+09:00"), "20010203040506+09'00'");
    EXPECT_EQ(XmpDateToPdf("yesterday"), "");
    EXPECT_EQ(XmpDateToPdf("2001-02-03T04:05:06+0900"), "");
}

// Text shorter than fourteen characters gives "". A field out of range shows its default: month 13
// and day 00 become 01, and hour 25, minute 60 and second 99 become 00. Letters in the year give
// 2000. The day is not checked against the month, so February 31 is shown as it stands.
TEST(FormatPdfDate, ShowsPartsOrTheirDefaults)
{
    struct Case {
        const char* date;
        const char* display;
    };
    const Case cases[] = {
        {"20010203040506+09'00'", "2001.02.03 04:05:06"},
        {"2001020304050", ""},
        {"", ""},
        {"20011301256099", "2001.01.01 00:00:00"},
        {"abcd0231000000", "2000.02.31 00:00:00"},
        {"20010203+09'00'", "2001.02.03 +0:00:00"},
        {"99991231235959", "9999.12.31 23:59:59"},
        {"00000000000000", "0000.01.01 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        std::string display = "previous";
        FormatPdfDate(c.date, display);
        EXPECT_EQ(display, c.display);
    }
}

// Drops every character that is not 0 to 9, including the zone's sign, apostrophes and "Z".
TEST(DigitsOnly, KeepsDecimalDigits)
{
    EXPECT_EQ(DigitsOnly("2001.02.03 04:05:06"), "20010203040506");
    EXPECT_EQ(DigitsOnly("+09'00'Z"), "0900");
    EXPECT_EQ(DigitsOnly(""), "");
}

}  // namespace
}  // namespace pdfparavel
