// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/accessdatecounter.h"

#include <algorithm>
#include <utility>

namespace survey {

namespace {

constexpr std::int64_t QuarterHourSeconds = 900;
constexpr std::int64_t DaySeconds = 86400;
// Local time is at most a day and a bit away from UTC, so a UTC stamp two
// days outside 1980-01-01 .. 2108-01-01 has no DOS date in any zone. These
// bounds also keep every sum below far from overflowing.
constexpr std::int64_t FirstUsefulSecond = 315532800 - 2 * DaySeconds;
constexpr std::int64_t LastUsefulSecond = 4354819200 + 2 * DaySeconds;
constexpr std::int64_t JulianDayOf1970 = 2440588;
constexpr std::int64_t QuartersPerDay = DaySeconds / QuarterHourSeconds;
constexpr std::int64_t FirstUsefulDay = FirstUsefulSecond / DaySeconds;
constexpr std::int64_t UsefulDays = LastUsefulSecond / DaySeconds - FirstUsefulDay + 1;

std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// The local date that starts `days` days after 1970-01-01; invalid outside the DOS years.
QDate dosDateOfDay(std::int64_t days)
{
    const QDate date = QDate::fromJulianDay(days + JulianDayOf1970);
    return date.year() >= 1980 && date.year() <= 2107 ? date : QDate();
}

} // namespace

AccessDateCounter::AccessDateCounter(UtcOffsetAt zone) : m_zone(std::move(zone)) { }

bool AccessDateCounter::add(sys::FileTime lastAccess, Reading reading)
{
    const std::int64_t read = reading == Reading::ReadAfterWrite ? 1 : 0;
    const std::int64_t second = sys::unixSecondsFromFileTime(lastAccess);
    if (second < FirstUsefulSecond || second > LastUsefulSecond) {
        ++m_outOfRange;
        return false;
    }
    QuarterHour &quarterHour = quarterHourOf(second);
    if (quarterHour.splitIndex == OneDate) {
        ++quarterHour.votes;
        quarterHour.readVotes += read;
        return quarterHour.julianDay != 0;
    }
    std::vector<Piece> &pieces = m_splits[std::size_t(quarterHour.splitIndex)];
    auto piece = pieces.rbegin();
    while (piece->firstSecond > second)
        ++piece;
    ++piece->votes;
    piece->readVotes += read;
    return piece->date.isValid();
}

// The quarter hour of a useful second, its dates worked out when it is first met.
AccessDateCounter::QuarterHour &AccessDateCounter::quarterHourOf(std::int64_t second)
{
    if (m_blockOfDay.empty())
        m_blockOfDay.resize(std::size_t(UsefulDays));
    const std::int64_t day = second / DaySeconds;
    std::uint32_t &block = m_blockOfDay[std::size_t(day - FirstUsefulDay)];
    if (block == 0) {
        m_quarterHours.resize(m_quarterHours.size() + std::size_t(QuartersPerDay));
        block = std::uint32_t(m_quarterHours.size() / QuartersPerDay);
        m_dayOfBlock.push_back(day);
    }
    const std::int64_t quarter = second % DaySeconds / QuarterHourSeconds;
    QuarterHour &found = m_quarterHours[std::size_t((block - 1) * QuartersPerDay + quarter)];
    if (found.splitIndex == NotSeen) {
        std::vector<Piece> pieces = piecesOf(day * DaySeconds + quarter * QuarterHourSeconds);
        if (pieces.size() == 1) {
            found.splitIndex = OneDate;
            found.julianDay = pieces.front().date.isValid() ? std::int32_t(pieces.front().date.toJulianDay()) : 0;
        } else {
            found.splitIndex = std::int32_t(m_splits.size());
            m_splits.push_back(std::move(pieces));
        }
    }
    return found;
}

// The local dates of the quarter hour that starts at `firstSecond`, each from
// the first second that lies on it. The offset is asked at both ends; where
// they differ, a bisection finds each second at which the offset changes.
std::vector<AccessDateCounter::Piece> AccessDateCounter::piecesOf(std::int64_t firstSecond) const
{
    const std::int64_t endSecond = firstSecond + QuarterHourSeconds;
    const auto firstOffset = m_zone(firstSecond);
    const auto lastOffset = m_zone(endSecond - 1);
    if (!firstOffset || !lastOffset)
        return {Piece{firstSecond, QDate(), 0}};

    struct Span {
        std::int64_t from;
        std::int64_t offset;
    };
    std::vector<Span> spans{{firstSecond, *firstOffset}};
    while (spans.back().offset != *lastOffset) {
        std::int64_t same = spans.back().from; // has the span's offset
        std::int64_t other = endSecond - 1; // has another one
        while (other - same > 1) {
            const std::int64_t middle = same + (other - same) / 2;
            (m_zone(middle) == spans.back().offset ? same : other) = middle;
        }
        spans.push_back({other, m_zone(other).value_or(*lastOffset)});
    }

    std::vector<Piece> pieces;
    const auto startPiece = [&pieces](std::int64_t from, const QDate &date) {
        if (pieces.empty() || pieces.back().date != date)
            pieces.push_back(Piece{from, date, 0});
    };
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::int64_t from = spans[i].from;
        const std::int64_t to = i + 1 < spans.size() ? spans[i + 1].from : endSecond;
        const std::int64_t offset = spans[i].offset;
        const std::int64_t firstDay = floorDivide(from + offset, DaySeconds);
        const std::int64_t lastDay = floorDivide(to - 1 + offset, DaySeconds);
        startPiece(from, dosDateOfDay(firstDay));
        if (lastDay != firstDay) // a span shorter than a day holds at most one midnight
            startPiece(lastDay * DaySeconds - offset, dosDateOfDay(lastDay));
    }
    return pieces;
}

// Calls `count(date, stretch, readVotes)` for each stretch of a quarter hour
// that has votes, an invalid date for those without a DOS date.
template<typename Count>
void AccessDateCounter::forEachQuarterHour(const Count &count) const
{
    std::vector<std::int64_t> startOfSplit(m_splits.size());
    for (std::size_t i = 0; i < m_quarterHours.size(); ++i) {
        const QuarterHour &quarterHour = m_quarterHours[i];
        const std::int64_t start =
            m_dayOfBlock[i / QuartersPerDay] * DaySeconds + std::int64_t(i % QuartersPerDay) * QuarterHourSeconds;
        if (quarterHour.splitIndex >= 0)
            startOfSplit[std::size_t(quarterHour.splitIndex)] = start;
        if (quarterHour.splitIndex == OneDate && quarterHour.votes > 0)
            count(quarterHour.julianDay != 0 ? QDate::fromJulianDay(quarterHour.julianDay) : QDate(),
                  TimedVotes{start, start + QuarterHourSeconds, quarterHour.votes}, quarterHour.readVotes);
    }
    for (std::size_t split = 0; split < m_splits.size(); ++split) {
        const std::vector<Piece> &pieces = m_splits[split];
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::int64_t end =
                i + 1 < pieces.size() ? pieces[i + 1].firstSecond : startOfSplit[split] + QuarterHourSeconds;
            if (pieces[i].votes > 0)
                count(pieces[i].date, TimedVotes{pieces[i].firstSecond, end, pieces[i].votes}, pieces[i].readVotes);
        }
    }
}

std::int32_t AccessDateCounter::offsetAt(std::int64_t second) const
{
    return std::int32_t(m_zone(second).value_or(0));
}

std::map<QDate, std::int64_t> AccessDateCounter::votesPerDate() const
{
    std::map<QDate, std::int64_t> perDate;
    forEachQuarterHour([&perDate](const QDate &date, const TimedVotes &stretch, std::int64_t /*read*/) {
        if (date.isValid())
            perDate[date] += stretch.votes;
    });
    return perDate;
}

std::map<QDate, DayCount> AccessDateCounter::countsPerDate() const
{
    std::map<QDate, DayCount> perDate;
    std::map<QDate, std::vector<TimedVotes>> stretches;
    forEachQuarterHour([&](const QDate &date, const TimedVotes &stretch, std::int64_t read) {
        if (!date.isValid())
            return;
        DayCount &day = perDate[date];
        day.votes += stretch.votes;
        day.readVotes += read;
        stretches[date].push_back(stretch);
    });
    for (auto &[date, dayStretches] : stretches) {
        std::sort(dayStretches.begin(), dayStretches.end(),
                  [](const TimedVotes &a, const TimedVotes &b) { return a.fromSecond < b.fromSecond; });
        DaySpan span = shortestSpan(dayStretches);
        span.fromOffset = offsetAt(span.fromSecond);
        span.toOffset = offsetAt(span.toSecond - 1);
        perDate[date].span = span;
        dayStretches = {}; // one day's stretches at a time
    }
    return perDate;
}

std::int64_t AccessDateCounter::withoutDate() const
{
    std::int64_t without = m_outOfRange;
    forEachQuarterHour([&without](const QDate &date, const TimedVotes &stretch, std::int64_t /*read*/) {
        if (!date.isValid())
            without += stretch.votes;
    });
    return without;
}

} // namespace survey
