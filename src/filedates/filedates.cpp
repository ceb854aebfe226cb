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

std::optional<sys::DateTimeFields> fileDate(const QByteArray &fileName, TDateKind kind)
{
    sys::TSearchRec rec;
    if (!sys::findEntry(fileName, rec) || (rec.Attr & sys::attr::Directory))
        return std::nullopt;
    const sys::FileTime stamps[] = {rec.FindData.creationTime, rec.FindData.lastWriteTime, rec.FindData.lastAccessTime};
    return dosLocalTime(stamps[kind]);
}

QString DateLine(const QString &prefix, const QByteArray &fileName, TDateKind kind)
{
    try {
        const auto fields = fileDate(fileName, kind);
        if (!fields)
            return prefix + QStringLiteral("Unknown");
        const QDate date(fields->year, fields->month, fields->day);
        return prefix + QLatin1String(DayNames[weekdayNumber(date)]) + u' '
            + sys::formatDateTime(sys::currentFormats(), *fields);
    } catch (const std::exception &) {
        return prefix + QStringLiteral("Unknown");
    }
}

} // namespace filedates
