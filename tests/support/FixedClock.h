#pragma once

#include "platform/Clock.h"

namespace pdfparavel::testing {

// A clock that always gives the same time: 9:08:07 on 5 July 2004 in Japan.
class FixedClock final : public Clock {
public:
    LocalDateTime Now() const override { return {2004, 7, 5, 9, 8, 7, 540}; }
    int OffsetMinutesAt(const LocalDateTime&) const override { return 540; }
};

inline constexpr const char* FixedClockDate = "20040705090807+09'00'";

}  // namespace pdfparavel::testing
