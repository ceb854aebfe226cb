// SPDX-License-Identifier: GPL-3.0-or-later
// When a day's reads happened: the shortest stretch of the day that holds at
// least 90 % of its votes. A scanner that reads a whole drive leaves its
// votes in a short stretch; ordinary use spreads them over the day. Also the
// rule that tells a file read after it was written from one only written.
#pragma once

#include "sys/filetime.h"

#include <cstdint>
#include <vector>

namespace survey {

// Whether a file was read after it was last written. Writing a file (a copy,
// an unpack, an install, a save) sets its access time and moves its status
// change with it; only a later read moves the access time past both. A
// rename, a chmod, a chown or a new link moves the status change too, so a
// file read and then renamed counts as only written.
enum class Reading { ReadAfterWrite, OnlyWritten };

Reading readingOf(sys::FileTime lastAccess, sys::FileTime lastWrite, sys::FileTime statusChange);

// Votes in one stretch of time [fromSecond, toSecond), seconds since 1970 UTC.
struct TimedVotes {
    std::int64_t fromSecond = 0;
    std::int64_t toSecond = 0;
    std::int64_t votes = 0;
};

// The share of a day's votes a span must hold, as a fraction.
inline constexpr std::int64_t SpanShareNumerator = 9;
inline constexpr std::int64_t SpanShareDenominator = 10;

// The shortest stretch of a day that holds at least 90 % of its votes.
struct DaySpan {
    std::int64_t fromSecond = 0; // UTC, the start of its first stretch
    std::int64_t toSecond = 0; // UTC, the end of its last stretch (not included)
    std::int32_t fromOffset = 0; // the local offset from UTC in force at fromSecond
    std::int32_t toOffset = 0; // and just before toSecond
    std::int64_t votes = 0; // the votes inside it
    std::int64_t dayVotes = 0; // the votes of the whole day

    bool isValid() const { return toSecond > fromSecond && dayVotes > 0; }
    double share() const { return dayVotes > 0 ? double(votes) / double(dayVotes) : 0.0; }
    bool operator==(const DaySpan &) const = default;
};

// The shortest run of consecutive stretches (by time from the first one's
// start to the last one's end) whose votes are at least 90 % of all; on equal
// lengths the earliest. `stretches` are in time order and do not overlap.
// Invalid (dayVotes 0) when no stretch has votes. Offsets are left at 0.
DaySpan shortestSpan(const std::vector<TimedVotes> &stretches);

} // namespace survey
