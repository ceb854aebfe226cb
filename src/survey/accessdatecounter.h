// SPDX-License-Identifier: GPL-3.0-or-later
// Counts last-access stamps by local day, exactly, without turning each stamp
// into local time: stamps are counted per quarter hour of UTC time, and each
// quarter hour is turned into local dates once, when it is first seen. The
// rare quarter hour in which a local day ends (a midnight, or a change of
// offset across midnight) is split at those instants, so that every stamp
// counts for the local date of its own instant. The quarter hours of each UTC
// day that has a stamp lie in one block of 96, found through a table of days:
// a stamp costs two array lookups, and memory grows with the number of
// distinct days (2.3 KB each, 108 MB at most), not of stamps. The same
// quarter hours give each day's span (dayspan.h), and each keeps apart the
// votes of files read after they were written.
#pragma once

#include "survey/dayspan.h"
#include "sys/filetime.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace survey {

// The offset of local time from UTC in seconds at a UTC instant (seconds since
// 1970); none when unknown. The system's zone is sys::localUtcOffset.
using UtcOffsetAt = std::function<std::optional<std::int64_t>(std::int64_t unixSeconds)>;

// What one local date gathered.
struct DayCount {
    std::int64_t votes = 0;
    std::int64_t readVotes = 0; // of files read after they were written
    DaySpan span; // the shortest stretch of the day with 90 % of its votes
};

class AccessDateCounter
{
public:
    explicit AccessDateCounter(UtcOffsetAt zone);

    // One vote for the local day of a UTC last-access stamp. A stamp with no
    // DOS date (zero, before 1980 or after 2107 in local time) does not vote.
    // Returns whether the stamp voted.
    bool add(sys::FileTime lastAccess, Reading reading = Reading::OnlyWritten);

    // The votes of each local date, in date order.
    std::map<QDate, std::int64_t> votesPerDate() const;
    // The same with the read votes and the span of each date.
    std::map<QDate, DayCount> countsPerDate() const;
    // The stamps that did not vote.
    std::int64_t withoutDate() const;

private:
    // A stretch of a quarter hour that lies on one local date (invalid: none).
    struct Piece {
        std::int64_t firstSecond = 0;
        QDate date;
        std::int64_t votes = 0;
        std::int64_t readVotes = 0;
    };
    // A quarter hour on one date has one piece and counts its votes itself.
    struct QuarterHour {
        std::int64_t votes = 0;
        std::int64_t readVotes = 0;
        std::int32_t julianDay = 0; // of its date; 0: no DOS date
        std::int32_t splitIndex = NotSeen; // into m_splits when the quarter hour lies on several dates
    };
    static constexpr std::int32_t NotSeen = -2; // no stamp yet: its dates are not known
    static constexpr std::int32_t OneDate = -1;

    QuarterHour &quarterHourOf(std::int64_t second);
    std::vector<Piece> piecesOf(std::int64_t firstSecond) const;
    template<typename Count>
    void forEachQuarterHour(const Count &count) const;
    std::int32_t offsetAt(std::int64_t second) const;

    UtcOffsetAt m_zone;
    // For each UTC day from the first useful one, where its block of 96
    // starts in m_quarterHours, plus one; 0 while the day has no stamp.
    std::vector<std::uint32_t> m_blockOfDay;
    std::vector<std::int64_t> m_dayOfBlock; // the UTC day (since 1970) of each block
    std::vector<QuarterHour> m_quarterHours;
    std::vector<std::vector<Piece>> m_splits;
    std::int64_t m_outOfRange = 0;
};

} // namespace survey
