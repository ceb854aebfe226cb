// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedates/filedates.h"

#include "sys/localeformats.h"

#include <exception>

namespace filedates {

// Turns a file's UTC stamps into three lines of text. dateTable picks the created, modified and
// accessed stamps out of one find record, or leaves all three rows without a stamp when there is
// no record. A row converts its stamp through dosLocalTime, then adds the weekday and the
// formatted fields, only when text() or line() is called.
int weekdayNumber(const QDate &date)
{
    // Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7, matching the indexes of DayNames.
    return date.dayOfWeek() % 7 + 1; // Qt counts Monday 1 .. Sunday 7
}

std::optional<sys::DateTimeFields> dosLocalTime(sys::FileTime utc)
{
    // Shifted to local time first, so that the date and weekday are those of the local day.
    const auto local = sys::fileTimeToLocalFileTime(utc);
    if (!local)
        return std::nullopt;
    const auto dos = sys::fileTimeToDosDateTime(*local);
    if (!dos)
        return std::nullopt;
    return sys::decodeDosDateTime(*dos);
}

QString DateRow::text() const
{
    try {
        const auto fields = stamp ? dosLocalTime(*stamp) : std::nullopt;
        if (!fields)
            return QStringLiteral("Unknown");
        const QDate date(fields->year, fields->month, fields->day);
        return QLatin1String(DayNames[weekdayNumber(date)]) + u' ' + sys::formatDateTime(formats, *fields);
    } catch (const std::exception &) {
        return QStringLiteral("Unknown");
    }
}

std::array<DateRow, 3> dateTable(const std::optional<sys::Win32FindData> &stamps, const sys::DateFormats &formats)
{
    const auto stampOf = [&stamps](sys::FileTime sys::Win32FindData::*chosen) {
        return stamps ? std::optional((*stamps).*chosen) : std::nullopt;
    };
    return {DateRow{dkCreated, CreatedPrefix, stampOf(&sys::Win32FindData::creationTime), formats},
            DateRow{dkModified, ModifiedPrefix, stampOf(&sys::Win32FindData::lastWriteTime), formats},
            DateRow{dkAccessed, AccessedPrefix, stampOf(&sys::Win32FindData::lastAccessTime), formats}};
}

std::array<QString, 3> DateLines(const std::optional<sys::Win32FindData> &stamps, const sys::DateFormats &formats)
{
    const auto table = dateTable(stamps, formats);
    return {table[0].line(), table[1].line(), table[2].line()};
}

} // namespace filedates
