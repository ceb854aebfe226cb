// SPDX-License-Identifier: GPL-3.0-or-later
// The locale's date and time formats, reduced to what the program writes: a
// numeric short date (day, month and year in the locale's order
// with one separator) and a long time (hours, minutes and seconds, with the
// locale's morning and afternoon texts when it uses a 12-hour clock).
#pragma once

#include "sys/filetime.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace sys {

struct DateField {
    char letter = 'd'; // 'd', 'm' or 'y'
    int width = 1; // digits at least; a year of width 2 is written modulo 100
};

struct DateFormats {
    QList<DateField> dateFields; // the three fields in the locale's order
    QChar dateSeparator = u'/';
    bool hoursLeadingZero = false;
    bool twelveHour = false;
    QChar timeSeparator = u':';
    QString amText = QStringLiteral("AM");
    QString pmText = QStringLiteral("PM");

    // The short date picture, e.g. "m/d/yy", and the long time picture, e.g. "h:mm:ss AMPM".
    QString shortDatePicture() const;
    QString longTimePicture() const;
};

// The fallback for a locale without a numeric short date: "m/d/yy" with "/".
DateFormats fallbackFormats();
DateFormats formatsFromLocale(const QLocale &locale);

// The date alone in the short date format.
QString formatDate(const DateFormats &formats, const QDate &date);
// The date, then a blank and the time in the long time format unless the time is 00:00:00.
QString formatDateTime(const DateFormats &formats, const DateTimeFields &fields);

} // namespace sys
