// Guards that pin global state for one test and restore it afterwards.
#pragma once

#include "sys/localeformats.h"

#include <QByteArray>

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

// Sets the program's date formats for the guard's life.
class FormatsGuard
{
public:
    explicit FormatsGuard(const sys::DateFormats &formats) : m_previous(sys::currentFormats())
    {
        sys::setCurrentFormats(formats);
    }
    ~FormatsGuard() { sys::setCurrentFormats(m_previous); }
    FormatsGuard(const FormatsGuard &) = delete;
    FormatsGuard &operator=(const FormatsGuard &) = delete;

private:
    sys::DateFormats m_previous;
};

} // namespace testsupport
