// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/chartbands.h"

#include <algorithm>

namespace report {

namespace {

// Turns the ranked dates into the bands of days the chart draws. chartBands gets sorted, joined
// ranges from rangesAround and walks each one day by day, taking votes from votesPerDate and the
// rank from the position in rankedDates. The winner has to come first there, since index 0 gets
// both the longer stretch before it and rank 1.
struct DayRange {
    QDate first;
    QDate last;
};

// The ranges around each ranked date, sorted and joined where they overlap
// or lie closer than ChartMergeGap days.
std::vector<DayRange> rangesAround(const std::vector<QDate> &rankedDates)
{
    std::vector<DayRange> ranges;
    for (std::size_t i = 0; i < rankedDates.size(); ++i) {
        const QDate &date = rankedDates[i];
        const int before = i == 0 ? ChartDaysBeforeWinner : ChartDaysAround;
        ranges.push_back({date.addDays(-before), date.addDays(ChartDaysAround)});
    }
    std::sort(ranges.begin(), ranges.end(), [](const DayRange &a, const DayRange &b) { return a.first < b.first; });
    std::vector<DayRange> joined;
    for (const DayRange &range : ranges) {
        // daysTo is negative on overlap. A band ending on the 10th takes in a range starting on
        // the 17th (7 days), but not one starting on the 18th (8). The later end is kept because a
        // range can end inside the winner's long one.
        if (!joined.empty() && joined.back().last.daysTo(range.first) < ChartMergeGap)
            joined.back().last = std::max(joined.back().last, range.last);
        else
            joined.push_back(range);
    }
    return joined;
}

} // namespace

std::vector<ChartBand> chartBands(const std::vector<survey::DateVotes> &votesPerDate,
                                  const std::vector<QDate> &rankedDates)
{
    std::vector<ChartBand> bands;
    for (const DayRange &range : rangesAround(rankedDates)) {
        ChartBand band;
        band.days.reserve(std::size_t(range.first.daysTo(range.last) + 1));
        // One search per band is enough: from here the iterator moves on only when its date is
        // met, which needs date order and one entry per date.
        auto known = std::lower_bound(votesPerDate.begin(), votesPerDate.end(), range.first,
                                      [](const survey::DateVotes &day, const QDate &date) { return day.date < date; });
        for (QDate day = range.first; day <= range.last; day = day.addDays(1)) {
            ChartDay bar{day, 0, 0};
            if (known != votesPerDate.end() && known->date == day)
                bar.votes = (known++)->votes;
            const auto ranked = std::find(rankedDates.begin(), rankedDates.end(), day);
            if (ranked != rankedDates.end())
                bar.rank = int(ranked - rankedDates.begin()) + 1;
            band.days.push_back(bar);
        }
        bands.push_back(std::move(band));
    }
    return bands;
}

} // namespace report
