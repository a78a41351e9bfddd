#pragma once

namespace pdfparavel {

struct LocalDateTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    // Minutes east of UTC at that moment (540 in Japan, -300 in New York in winter).
    int OffsetMinutes = 0;
};

// The local wall-clock time. An interface, so that tests can fix the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime Now() const = 0;
    // The machine zone's offset from UTC at a local wall-clock time (summer time
    // included); the date's own offset field is ignored.
    virtual int OffsetMinutesAt(const LocalDateTime& local) const;
};

class SystemClock final : public Clock {
public:
    LocalDateTime Now() const override;
};

}  // namespace pdfparavel
