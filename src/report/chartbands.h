// SPDX-License-Identifier: GPL-3.0-or-later
// The days the chart of a survey draws: every ranked date the details list,
// each with a few days around it, and the weeks before the winning date (what
// was read before it), in bands of consecutive days. Dates far apart lie in
// bands of their own, so that a date years away from the others (a clock
// that was wrong) never squeezes the rest into one column.
#pragma once

#include "survey/survey.h"

#include <QDate>

#include <cstdint>
#include <vector>

namespace report {

// The votes of one day of the chart (0 for a day without votes), and its
// place in the ranking when it is one of the ranked dates shown.
struct ChartDay {
    QDate date;
    std::int64_t votes = 0;
    int rank = 0; // 1 for the winner .. RankedShown; 0 when not ranked among them
};

// Consecutive days; a gap of at least ChartMergeGap days lies between two bands.
struct ChartBand {
    std::vector<ChartDay> days;
};

// Days drawn before the winning date.
inline constexpr int ChartDaysBeforeWinner = 59;
// Days drawn on each side of a ranked date (and after the winner).
inline constexpr int ChartDaysAround = 2;
// Bands closer than this many days are drawn as one.
inline constexpr int ChartMergeGap = 8;

// The bands for the ranked dates `rankedDates` (the winner first; the dates
// their texts stand for) over the votes per date, in date order.
std::vector<ChartBand> chartBands(const std::vector<survey::DateVotes> &votesPerDate,
                                  const std::vector<QDate> &rankedDates);

} // namespace report
