// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedates/filedates.h"

#include "sys/findfile.h"
#include "sys/localeformats.h"

#include <exception>

namespace filedates {

int weekdayNumber(const QDate &date)
{
    return date.dayOfWeek() % 7 + 1; // Qt counts Monday 1 .. Sunday 7
}

std::optional<sys::DateTimeFields> dosLocalTime(sys::FileTime utc)
{
    const auto local = sys::fileTimeToLocalFileTime(utc);
    if (!local)
        return std::nullopt;
    const auto dos = sys::fileTimeToDosDateTime(*local);
    if (!dos)
        return std::nullopt;
    return sys::decodeDosDateTime(*dos);
}

namespace {

std::optional<sys::DateTimeFields> dateOf(const sys::Win32FindData &stamps, TDateKind kind)
{
    const sys::FileTime chosen[] = {stamps.creationTime, stamps.lastWriteTime, stamps.lastAccessTime};
    return dosLocalTime(chosen[kind]);
}

std::optional<sys::Win32FindData> stampsAt(const QByteArray &fileName)
{
    sys::TSearchRec rec;
    if (!sys::findEntry(fileName, rec) || (rec.Attr & sys::attr::Directory))
        return std::nullopt;
    return rec.FindData;
}

} // namespace

QString DateLine(const QString &prefix, const std::optional<sys::Win32FindData> &stamps, TDateKind kind)
{
    try {
        const auto fields = stamps ? dateOf(*stamps, kind) : std::nullopt;
        if (!fields)
            return prefix + QStringLiteral("Unknown");
        const QDate date(fields->year, fields->month, fields->day);
        return prefix + QLatin1String(DayNames[weekdayNumber(date)]) + u' '
            + sys::formatDateTime(sys::currentFormats(), *fields);
    } catch (const std::exception &) {
        return prefix + QStringLiteral("Unknown");
    }
}

QString DateLine(const QString &prefix, const QByteArray &fileName, TDateKind kind)
{
    try {
        return DateLine(prefix, stampsAt(fileName), kind);
    } catch (const std::exception &) {
        return prefix + QStringLiteral("Unknown");
    }
}

std::array<QString, 3> DateLines(const std::optional<sys::Win32FindData> &stamps)
{
    return {DateLine(CreatedPrefix, stamps, dkCreated), DateLine(ModifiedPrefix, stamps, dkModified),
            DateLine(AccessedPrefix, stamps, dkAccessed)};
}

} // namespace filedates
