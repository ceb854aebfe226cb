// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/filetime.h"

#include <algorithm>
#include <limits>

namespace sys {

namespace {

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table unchecked, so callers must have verified that it is 1 to 12.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void civilFromDays(std::int64_t days, int &year, int &month, int &day)
{
    // Moves the origin from 1970-01-01 to 0000-03-01. Years then start in March, so a leap day
    // comes last and never shifts the months before it.
    days += 719468;
    // Division truncates toward zero, so negative days are lowered first to land in the earlier
    // 400-year era of 146097 days.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    // Day 0 gives era 4, year 369 of it, day of year 306 and month index 10, hence January 1; the
    // last line adds the year back for January and February: 1970.
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    // Takes one off a truncated quotient when the signs differ and a remainder is left: -1 / 86400
    // gives -1, not 0.
    return value / divisor - ((value % divisor != 0) && ((value < 0) != (divisor < 0)));
}

} // namespace

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t UnixOffsetSeconds = FileTimeUnixOffset / FileTimeTicksPerSecond;
// The last second since 1970 whose FILETIME fits in 64 bits.
constexpr std::int64_t LastUnixSecond =
    std::int64_t(std::numeric_limits<FileTime>::max() / FileTimeTicksPerSecond) - UnixOffsetSeconds - 1;

FileTime fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds)
{
    if (seconds < -UnixOffsetSeconds || seconds > LastUnixSecond)
        return 0;
    const std::uint64_t sinceFileTimeStart = std::uint64_t(seconds + UnixOffsetSeconds);
    // Capping the nanoseconds keeps the fraction at 9999999 ticks or less, which the second held
    // back in LastUnixSecond leaves room for.
    return sinceFileTimeStart * FileTimeTicksPerSecond + std::min<std::uint32_t>(nanoseconds, 999999999U) / 100;
}

std::int64_t unixSecondsFromFileTime(FileTime time)
{
    // Every FILETIME divided into seconds fits a signed 64-bit number.
    return std::int64_t(time / FileTimeTicksPerSecond) - UnixOffsetSeconds;
}

std::optional<std::int64_t> localUtcOffset(std::int64_t unixSeconds)
{
    if (unixSeconds < std::numeric_limits<time_t>::min() || unixSeconds > std::numeric_limits<time_t>::max())
        return std::nullopt;
    const time_t seconds = time_t(unixSeconds);
    struct tm local = {};
    if (!localtime_r(&seconds, &local))
        return std::nullopt;
    return std::int64_t(local.tm_gmtoff);
}

std::optional<FileTime> fileTimeToLocalFileTime(FileTime utc)
{
    constexpr std::int64_t TwoDays = 2 * std::int64_t(86400);
    const auto offset = localUtcOffset(unixSecondsFromFileTime(utc));
    if (!offset || *offset < -TwoDays || *offset > TwoDays)
        return std::nullopt;
    // FileTime is unsigned, so the shift is kept as a magnitude and each direction is tested for
    // wrapping before it is applied.
    const FileTime shift = FileTime(*offset < 0 ? -*offset : *offset) * FileTimeTicksPerSecond;
    if (*offset < 0)
        return utc < shift ? std::nullopt : std::optional<FileTime>(utc - shift);
    return utc > std::numeric_limits<FileTime>::max() - shift ? std::nullopt : std::optional<FileTime>(utc + shift);
}

std::optional<std::uint32_t> fileTimeToDosDateTime(FileTime local)
{
    const std::int64_t seconds = unixSecondsFromFileTime(local);
    // Rounding down keeps secondOfDay within 0 to 86399 even before 1970.
    const std::int64_t days = floorDivide(seconds, 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;
    int year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    // The year has seven bits, counted from 1980, so 2107 is the last that fits.
    if (year < 1980 || year > 2107)
        return std::nullopt;
    const std::uint32_t date = std::uint32_t((year - 1980) << 9 | month << 5 | day);
    // 13:45:31 packs as 13, 45 and 15, giving 0x6DAF; the odd second is lost.
    const std::uint32_t time =
        std::uint32_t((secondOfDay / 3600) << 11 | (secondOfDay / 60 % 60) << 5 | (secondOfDay % 60) / 2);
    return date << 16 | time;
}

std::optional<DateTimeFields> decodeDosDateTime(std::uint32_t dos)
{
    DateTimeFields f;
    f.year = 1980 + int(dos >> 25);
    f.month = int(dos >> 21 & 0x0F);
    f.day = int(dos >> 16 & 0x1F);
    f.hour = int(dos >> 11 & 0x1F);
    f.minute = int(dos >> 5 & 0x3F);
    // Five bits doubled can reach 62, so the check below must still refuse 60 and 62.
    f.second = int(dos & 0x1F) * 2;
    // The month is tested first because daysInMonth relies on it; an all-zero value stops here
    // with month 0.
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month))
        return std::nullopt;
    if (f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    return f;
}

} // namespace sys
