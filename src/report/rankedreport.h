// SPDX-License-Identifier: GPL-3.0-or-later
// What a survey found, ranked once for every rendering: the result message,
// the details with their chart, and the command line's lines and JSON all
// show this one value, so they can never rank differently.
#pragma once

#include "report/chartbands.h"
#include "survey/survey.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace report {

// One date text and its votes. Dates that share a text (two-digit years:
// 2001-03-14 and 2101-03-14 are both 3/14/01) share one row.
struct RankedDate {
    QString text; // in the short date format
    // The date the text stands for: of the dates behind it, the one with the
    // most votes; on a tie the latest one that is not after today.
    QDate date;
    int weekday = 0; // of `date`, 1 Sunday .. 7 Saturday
    std::int64_t votes = 0;
    double share = 0; // of all votes, 0 .. 1
    bool onlyFuture = false; // every date behind the text lies after today
    // Of `votes`, those of files read after they were last written (all dates
    // behind the text).
    std::int64_t readVotes = 0;
    // When `date` was read: the shortest stretch of it with 90 % of its votes.
    survey::DaySpan span;
};

// How many ranked dates the details, the chart and the JSON show.
inline constexpr std::size_t RankedShown = 10;

// One line of doubt: a code that stays the same from version to version,
// for scripts, and its sentence.
struct Doubt {
    QString code;
    QString text;
};

struct RankedReport {
    char driveLetter = '?';
    QByteArray driveRoot; // "C:\"
    QByteArray hostRoot; // the mount point of its volume
    // Every date text, most votes first; equal votes in the order of the
    // texts (without regard to case, then by code points).
    std::vector<RankedDate> ranked;
    std::int64_t totalVotes = 0;
    // The same ranking over the votes of files read after they were last
    // written alone; empty when no such file voted.
    std::vector<RankedDate> readRanked;
    // Why the winning date may not be the day of a scan, one each (doubts.h).
    std::vector<Doubt> doubtList;
    // Their sentences, in the same order.
    QStringList doubts;
    // The days the chart draws, in bands (chartbands.h); empty without a winner.
    std::vector<ChartBand> chart;
    std::int64_t entries = 0;
    std::int64_t folders = 0;
    std::int64_t unreadableFolders = 0;
    // The drive paths of the first of them in path order (at most
    // survey::NamedUnreadableFolders): fewer than unreadableFolders when cut.
    std::vector<QByteArray> unreadablePaths;
    std::int64_t entriesWithoutTime = 0;
    double seconds = 0;
    survey::AccessTimes accessTimes = survey::AccessTimes::Recorded;
    bool accessTimesRecorded = true;
    QDate today;

    // Whether reads can be told from writes, and a day's span known: not on
    // a volume that records no reads or only their date.
    bool readsKnown() const
    {
        return accessTimes == survey::AccessTimes::Recorded || accessTimes == survey::AccessTimes::NeverAfterWrite;
    }
    bool unreadableListCut() const { return std::int64_t(unreadablePaths.size()) < unreadableFolders; }

    // The first of `ranked`; null when no file voted.
    const RankedDate *winner() const { return ranked.empty() ? nullptr : &ranked.front(); }
};

RankedReport rankSurvey(const survey::Survey &survey);

// Votes per date (in date order) -> one row per text, ranked as RankedReport::ranked.
std::vector<RankedDate> rankDates(const std::vector<survey::DateVotes> &votesPerDate, const QDate &today);

// The same over the read votes alone: dates without one are left out.
std::vector<RankedDate> rankReadDates(const std::vector<survey::DateVotes> &votesPerDate, const QDate &today);

} // namespace report
