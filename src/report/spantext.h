// SPDX-License-Identifier: GPL-3.0-or-later
// The words for when a day was read: a span's local times, with the offset
// from UTC shown where it changed inside the span (the night clocks go
// back), and why a drive tells neither reads from writes nor a time of day.
#pragma once

#include "survey/dayspan.h"
#include "survey/survey.h"

#include <QString>

namespace report {

enum class SpanWords {
    Dash, // "02:15-03:00"
    Between, // "02:15 and 03:00"
};

// The local start and end of a span, "HH:mm" each; a span that ends at the
// day's last midnight ends at "24:00". Where the offsets at both ends differ,
// each time is followed by its offset, "(UTC+02:00)".
QString spanTimes(const survey::DaySpan &span, SpanWords words = SpanWords::Dash);

// A share as whole percent, rounded down, so that 89.6 % never shows as 90 %.
int wholePercent(double share);

// Why reads cannot be told from writes on a volume with these access times.
QString readsUnknownReason(survey::AccessTimes accessTimes);

// The local time of day "HH:mm" at a UTC second with an offset; "24:00" when
// `endOfDay` and the instant is a local midnight.
enum class Midnight { StartOfDay, EndOfDay };
QString localClock(std::int64_t utcSecond, std::int32_t offset, Midnight midnight);

// "UTC+02:00", "UTC-03:30".
QString offsetText(std::int32_t offset);

} // namespace report
