// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/accessdatecounter.h"

#include <utility>

namespace scan {

namespace {

constexpr std::int64_t QuarterHourSeconds = 900;
constexpr std::int64_t DaySeconds = 86400;
// Local time is at most a day and a bit away from UTC, so a UTC stamp two
// days outside 1980-01-01 .. 2108-01-01 has no DOS date in any zone. These
// bounds also keep every sum below far from overflowing.
constexpr std::int64_t FirstUsefulSecond = 315532800 - 2 * DaySeconds;
constexpr std::int64_t LastUsefulSecond = 4354819200 + 2 * DaySeconds;
constexpr std::int64_t JulianDayOf1970 = 2440588;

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

bool AccessDateCounter::add(sys::FileTime lastAccess)
{
    const std::int64_t second = sys::unixSecondsFromFileTime(lastAccess);
    if (second < FirstUsefulSecond || second > LastUsefulSecond) {
        ++m_outOfRange;
        return false;
    }
    QuarterHour &quarterHour = quarterHourOf(second / QuarterHourSeconds);
    if (quarterHour.splitIndex < 0) {
        ++quarterHour.votes;
        return quarterHour.date.isValid();
    }
    std::vector<Piece> &pieces = m_splits[std::size_t(quarterHour.splitIndex)];
    auto piece = pieces.rbegin();
    while (piece->firstSecond > second)
        ++piece;
    ++piece->votes;
    return piece->date.isValid();
}

AccessDateCounter::QuarterHour &AccessDateCounter::quarterHourOf(std::int64_t index)
{
    auto [found, inserted] = m_quarterHours.try_emplace(index);
    if (inserted) {
        std::vector<Piece> pieces = piecesOf(index * QuarterHourSeconds);
        if (pieces.size() == 1) {
            found->second.date = pieces.front().date;
        } else {
            found->second.splitIndex = int(m_splits.size());
            m_splits.push_back(std::move(pieces));
        }
    }
    return found->second;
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

std::map<QDate, std::int64_t> AccessDateCounter::votesPerDate() const
{
    std::map<QDate, std::int64_t> perDate;
    const auto count = [&perDate](const QDate &date, std::int64_t votes) {
        if (date.isValid() && votes > 0)
            perDate[date] += votes;
    };
    for (const auto &entry : m_quarterHours) {
        if (entry.second.splitIndex < 0)
            count(entry.second.date, entry.second.votes);
    }
    for (const auto &pieces : m_splits) {
        for (const Piece &piece : pieces)
            count(piece.date, piece.votes);
    }
    return perDate;
}

std::int64_t AccessDateCounter::withoutDate() const
{
    std::int64_t without = m_outOfRange;
    for (const auto &entry : m_quarterHours) {
        if (entry.second.splitIndex < 0 && !entry.second.date.isValid())
            without += entry.second.votes;
    }
    for (const auto &pieces : m_splits) {
        for (const Piece &piece : pieces)
            without += piece.date.isValid() ? 0 : piece.votes;
    }
    return without;
}

} // namespace scan
