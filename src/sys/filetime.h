// SPDX-License-Identifier: GPL-3.0-or-later
// File time stamps as Windows keeps them (FILETIME: 100 ns steps since
// 1601-01-01 UTC) and the conversions the program needs: UTC to local time,
// and local time to and from the 32-bit DOS date-time.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace sys {

using FileTime = std::uint64_t;

// 100 ns steps between 1601-01-01 and 1970-01-01.
constexpr std::int64_t FileTimeUnixOffset = 116444736000000000LL;
constexpr std::int64_t FileTimeTicksPerSecond = 10000000LL;

// A POSIX time (seconds and nanoseconds since 1970) as a FILETIME; 0 for a
// time before 1601 or too late for 64 bits (file systems accept absurd stamps,
// e.g. near 2^57 s), and 0 when the file system keeps no such stamp.
FileTime fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds);
// Whole seconds since 1970 of a FILETIME (rounded down); exact for every FILETIME.
std::int64_t unixSecondsFromFileTime(FileTime time);

// The offset of local time from UTC, in seconds, at a UTC instant (seconds
// since 1970), by the rules of the system's time zone (TZ) in force then;
// none when the instant cannot be converted. Safe on any thread.
std::optional<std::int64_t> localUtcOffset(std::int64_t unixSeconds);

// UTC to local time, with the time-zone rules in force at that instant; none
// when the local time does not fit a FILETIME.
std::optional<FileTime> fileTimeToLocalFileTime(FileTime utc);

// A local date and time of day, field by field.
struct DateTimeFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const DateTimeFields &) const = default;
};

// Local FILETIME -> DOS date-time (date in the upper 16 bits). Exact: years
// 1980 to 2107, seconds rounded down to two-second steps; none outside that range.
std::optional<std::uint32_t> fileTimeToDosDateTime(FileTime local);

// Decodes a DOS date-time; none when a field is out of range (month 1-12,
// day within the month, hour 0-23, minute 0-59, seconds 0-59).
std::optional<DateTimeFields> decodeDosDateTime(std::uint32_t dosDateTime);

} // namespace sys
