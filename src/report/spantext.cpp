// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/spantext.h"

#include <cstdlib>

namespace report {

namespace {

// Puts the span of a day into words. spanTimes formats both ends through localClock, each with its
// own UTC offset, and wholePercent and readsUnknownReason supply the rest of the wording.
constexpr std::int64_t DaySeconds = 86400;

QString twoDigits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString localClock(std::int64_t utcSecond, std::int32_t offset, Midnight midnight)
{
    const std::int64_t local = utcSecond + offset;
    // The remainder keeps the sign: local second -3600 becomes 82800, which is 23:00 of the day
    // before.
    std::int64_t ofDay = local % DaySeconds;
    if (ofDay < 0)
        ofDay += DaySeconds;
    // A span that ends at midnight reads 24:00, not 00:00.
    if (ofDay == 0 && midnight == Midnight::EndOfDay)
        ofDay = DaySeconds;
    return twoDigits(ofDay / 3600) + u':' + twoDigits(ofDay % 3600 / 60);
}

QString offsetText(std::int32_t offset)
{
    const int magnitude = std::abs(offset);
    return QStringLiteral("UTC") + (offset < 0 ? u'-' : u'+') + twoDigits(magnitude / 3600) + u':'
        + twoDigits(magnitude % 3600 / 60);
}

QString spanTimes(const survey::DaySpan &span, SpanWords words)
{
    QString from = localClock(span.fromSecond, span.fromOffset, Midnight::StartOfDay);
    QString to = localClock(span.toSecond, span.toOffset, Midnight::EndOfDay);
    // Offsets are named only when they differ, as across a clock change.
    if (span.fromOffset != span.toOffset) {
        from += QStringLiteral(" (") + offsetText(span.fromOffset) + u')';
        to += QStringLiteral(" (") + offsetText(span.toOffset) + u')';
    }
    return from + (words == SpanWords::Dash ? QStringLiteral("-") : QStringLiteral(" and ")) + to;
}

int wholePercent(double share)
{
    // Rounds down, so 0.999 gives 99. The small addition saves exact percents: 0.29 times 100
    // comes out just below 29.
    return int(share * 100.0 + 1e-9);
}

QString readsUnknownReason(survey::AccessTimes accessTimes)
{
    if (accessTimes == survey::AccessTimes::NotRecorded)
        return QStringLiteral("this drive is mounted with \"noatime\" and records no reads.");
    if (accessTimes == survey::AccessTimes::DateOnly)
        return QStringLiteral("this drive keeps the date of each read, not its time of day.");
    return QString();
}

} // namespace report
