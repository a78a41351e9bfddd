/*
 * Gives the local wall-clock time and the machine zone's UTC offset at a local time, through the C
 * time library.
 */
#include "Clock.h"

#include <ctime>

namespace pdfparavel {

int Clock::OffsetMinutesAt(const LocalDateTime& local) const
{
    std::tm parts{};
    parts.tm_year = local.Year - 1900;
    parts.tm_mon = local.Month - 1;
    parts.tm_mday = local.Day;
    parts.tm_hour = local.Hour;
    parts.tm_min = local.Minute;
    parts.tm_sec = local.Second;
    // A negative tm_isdst lets mktime decide from the zone rules whether summer time applies at
    // that wall time.
    parts.tm_isdst = -1;
    if (std::mktime(&parts) == static_cast<std::time_t>(-1))
        return 0;
    // mktime fills tm_gmtoff in seconds east of UTC, so 32400 becomes 540 minutes.
    return static_cast<int>(parts.tm_gmtoff / 60);
}

LocalDateTime SystemClock::Now() const
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return {parts.tm_year + 1900,
            parts.tm_mon + 1,
            parts.tm_mday,
            parts.tm_hour,
            parts.tm_min,
            parts.tm_sec,
            static_cast<int>(parts.tm_gmtoff / 60)};
}

}  // namespace pdfparavel
