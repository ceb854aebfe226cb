// SPDX-License-Identifier: GPL-3.0-or-later
// Guards that pin global state for one test and restore it afterwards.
#pragma once

#include "sys/localeformats.h"
#include "sys/machine.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace testsupport {

// Sets TZ for the guard's life.
class TimeZoneGuard
{
public:
    explicit TimeZoneGuard(const char *zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard &) = delete;
    TimeZoneGuard &operator=(const TimeZoneGuard &) = delete;

private:
    QByteArray m_previous;
    bool m_had;
};

// The date formats of most tests: British, day first.
inline sys::DateFormats britishFormats()
{
    return sys::formatsFromLocale(QLocale(QStringLiteral("en_GB")));
}

// The dates of most tests: Paris time and British day-first formats.
class PinnedDates
{
public:
    TimeZoneGuard zone{"Europe/Paris"};
    const sys::DateFormats formats = britishFormats();

    // The machine the tests run on, showing dates in these formats: for a
    // window or a command line.
    sys::Machine machine() const
    {
        sys::Machine machine = sys::thisMachine();
        machine.formats = formats;
        return machine;
    }
};

// A moment of Paris local time.
inline QDateTime paris(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone("Europe/Paris"));
}

} // namespace testsupport
