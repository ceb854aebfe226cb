#include "scan/accessdatecounter.h"

#include "filedates/filedates.h"

#include <QCollator>
#include <QHash>

namespace scan {

std::optional<AccessDateCounter::Winner> AccessDateCounter::winner(const sys::DateFormats &formats) const
{
    QHash<QDate, std::int64_t> perDay;
    for (const auto &[quarterHour, count] : m_quarterHours) {
        const auto local = filedates::dosLocalTime(sys::FileTime(quarterHour) * QuarterHourTicks);
        if (local)
            perDay[QDate(local->year, local->month, local->day)] += count;
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto sortsBefore = [&collator](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    };

    std::optional<Winner> best;
    for (auto it = perDay.cbegin(); it != perDay.cend(); ++it) {
        const QString text = sys::formatDate(formats, it.key());
        if (!best || it.value() > best->count || (it.value() == best->count && sortsBefore(text, best->text)))
            best = Winner{text, it.key(), it.value()};
    }
    return best;
}

} // namespace scan
