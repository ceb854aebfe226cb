// The locale's date and time formats, reduced to what the program writes and
// reads back: a numeric short date (day, month and year in the locale's order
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

// The formats of the system's locale, read at first use and again by reloadFormats().
const DateFormats &currentFormats();
void reloadFormats();
// Replaces the current formats (tests).
void setCurrentFormats(const DateFormats &formats);

// The date alone in the short date format.
QString formatDate(const DateFormats &formats, const QDate &date);
// The date, then a blank and the time in the long time format unless the time is 00:00:00.
QString formatDateTime(const DateFormats &formats, const DateTimeFields &fields);

struct ParsedDateTime {
    QDate date;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
};

// Reads a date in the short date order with its separator, optionally followed
// by blanks and a time of day. A year of at most 99 is put in the century of
// currentYear; a date of two numbers takes currentYear. None on any fault.
std::optional<ParsedDateTime> parseDateTime(const DateFormats &formats, const QString &text, int currentYear);
// The same, but a text that carries a time of day fails too.
std::optional<QDate> parseDate(const DateFormats &formats, const QString &text, int currentYear);

} // namespace sys
