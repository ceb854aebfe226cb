// Counts last-access dates by day, with one counter per distinct quarter
// hour of UTC time: every UTC offset in use since 1980 is a whole quarter
// hour, so all instants of one quarter hour fall on the same local day, and
// each quarter hour is turned into a local date once, at the end.
#pragma once

#include "sys/filetime.h"
#include "sys/localeformats.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace scan {

class AccessDateCounter
{
public:
    // One vote for the day of a UTC last-access stamp.
    void add(sys::FileTime lastAccess) { ++m_quarterHours[std::int64_t(lastAccess / QuarterHourTicks)]; }

    struct Winner {
        QString text; // the date in the short date format
        QDate date;
        std::int64_t count = 0;
    };

    // The date most votes share, written in `formats`. Among equally frequent
    // dates the one whose text sorts first, without regard to case, wins.
    // Votes for stamps that have no DOS date are dropped. None without votes.
    std::optional<Winner> winner(const sys::DateFormats &formats) const;

private:
    static constexpr sys::FileTime QuarterHourTicks = 900ULL * 10000000ULL;
    std::unordered_map<std::int64_t, std::int64_t> m_quarterHours;
};

} // namespace scan
