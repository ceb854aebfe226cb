// SPDX-License-Identifier: GPL-3.0-or-later
// The date lines of a file's time stamps: a label, the weekday, the local
// date, and the time of day when it is not midnight, at the two-second
// resolution of DOS date-times, in the locale's formats.
#pragma once

#include "sys/filetime.h"
#include "sys/findfile.h"
#include "sys/localeformats.h"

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

// One date line of a file: which stamp, its label, the stamp itself, and the
// formats it is shown in.
struct DateRow {
    TDateKind kind = dkCreated;
    QString prefix;
    std::optional<sys::FileTime> stamp; // none: the file has no stamps (missing, a directory, no answer)
    sys::DateFormats formats;

    // Weekday name, a blank and the date text; "Unknown" when there is no
    // stamp or it cannot be converted (zero, before 1980, after 2107).
    QString text() const;
    // The prefix and the text, as the window shows them.
    QString line() const { return prefix + text(); }
};

// The created, modified and last-accessed rows of a file from its stamps,
// read with one look-up (sys::fileStampsIn, sys::lookUpEntry), shown in
// `formats`; none: every row says "Unknown".
std::array<DateRow, 3> dateTable(const std::optional<sys::Win32FindData> &stamps, const sys::DateFormats &formats);

// The three lines of dateTable(stamps, formats).
std::array<QString, 3> DateLines(const std::optional<sys::Win32FindData> &stamps, const sys::DateFormats &formats);

inline const QString CreatedPrefix = QStringLiteral(" Created       : ");
inline const QString ModifiedPrefix = QStringLiteral(" Modified      : ");
inline const QString AccessedPrefix = QStringLiteral(" Last accessed : ");

} // namespace filedates
