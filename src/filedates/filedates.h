// SPDX-License-Identifier: GPL-3.0-or-later
// The date lines of a file's time stamps: a label, the weekday, the local
// date, and the time of day when it is not midnight, at the two-second
// resolution of DOS date-times, in the locale's formats.
#pragma once

#include "sys/filetime.h"
#include "sys/findfile.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace filedates {

enum TDateKind { dkCreated = 0, dkModified = 1, dkAccessed = 2 };

// English weekday names, index 1 (Sunday) to 7 (Saturday), padded to nine
// characters so that the dates after them line up in a fixed-pitch font.
inline constexpr std::array<const char *, 8> DayNames = {
    "", "Sunday   ", "Monday   ", "Tuesday  ", "Wednesday", "Thursday ", "Friday   ", "Saturday ",
};

// The weekday number of a date: 1 for Sunday to 7 for Saturday.
int weekdayNumber(const QDate &date);

// A UTC stamp as local date and time at DOS resolution; none when the stamp
// is zero, before 1980, after 2107, or otherwise not convertible.
std::optional<sys::DateTimeFields> dosLocalTime(sys::FileTime utc);

// Prefix, weekday name, a blank and the date text; Prefix + "Unknown" when
// the file has no such date. Reads the file by its drive path, as the command
// line names it.
QString DateLine(const QString &prefix, const QByteArray &fileName, TDateKind kind);

// The same line from stamps already read; Prefix + "Unknown" when there are none.
QString DateLine(const QString &prefix, const std::optional<sys::Win32FindData> &stamps, TDateKind kind);

// The created, modified and last-accessed lines of a file from its stamps,
// read once (sys::fileStampsIn); all three say "Unknown" when there are none:
// a missing entry, a directory, or a volume that did not answer.
std::array<QString, 3> DateLines(const std::optional<sys::Win32FindData> &stamps);

inline const QString CreatedPrefix = QStringLiteral(" Created       : ");
inline const QString ModifiedPrefix = QStringLiteral(" Modified      : ");
inline const QString AccessedPrefix = QStringLiteral(" Last accessed : ");

} // namespace filedates
