// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/dayspan.h"

namespace survey {

Reading readingOf(sys::FileTime lastAccess, sys::FileTime lastWrite, sys::FileTime statusChange)
{
    // Both comparisons are strict, so an access time equal to either of the others gives
    // OnlyWritten.
    return lastAccess > lastWrite && lastAccess > statusChange ? Reading::ReadAfterWrite : Reading::OnlyWritten;
}

DaySpan shortestSpan(const std::vector<TimedVotes> &stretches)
{
    DaySpan best;
    for (const TimedVotes &stretch : stretches)
        best.dayVotes += stretch.votes;
    // Without votes `needed` would be 0 and the first stretch would already meet it.
    if (best.dayVotes == 0)
        return DaySpan{};
    // Two fingers: for each last stretch, the latest first one that still
    // leaves enough votes between them.
    const std::int64_t needed = best.dayVotes * SpanShareNumerator;
    std::size_t first = 0;
    std::int64_t inside = 0;
    bool found = false;
    for (std::size_t last = 0; last < stretches.size(); ++last) {
        inside += stretches[last].votes;
        // Both sides are scaled to stay in integers: with votes 1 and 9, `needed` is 90, and
        // dropping the first leaves 9 * 10 = 90, still enough. `first` never moves back, so one
        // pass is sufficient.
        while (first < last && (inside - stretches[first].votes) * SpanShareDenominator >= needed)
            inside -= stretches[first++].votes;
        if (inside * SpanShareDenominator < needed)
            continue;
        const std::int64_t length = stretches[last].toSecond - stretches[first].fromSecond;
        // Strictly shorter keeps the earliest of equal lengths; `found` is needed because `best`
        // starts with length 0, which no stretch could beat.
        if (!found || length < best.toSecond - best.fromSecond) {
            best.fromSecond = stretches[first].fromSecond;
            best.toSecond = stretches[last].toSecond;
            best.votes = inside;
            found = true;
        }
    }
    return best;
}

} // namespace survey
