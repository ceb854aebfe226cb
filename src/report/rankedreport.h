// SPDX-License-Identifier: GPL-3.0-or-later
// What a survey found, ranked once for every rendering: the result message,
// the details with their chart, and the command line's lines and JSON all
// show this one value, so they can never rank differently.
#pragma once

#include "scan/survey.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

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
};

// The votes of one day of the chart (0 for a day without votes).
struct ChartDay {
    QDate date;
    std::int64_t votes = 0;
};

// Days shown before the winning date in the chart.
inline constexpr int ChartDaysBeforeWinner = 59;

struct RankedReport {
    char driveLetter = '?';
    QByteArray driveRoot; // "C:\"
    QByteArray hostRoot; // the mount point of its volume
    // Every date text, most votes first; equal votes in the order of the
    // texts (without regard to case, then by code points).
    std::vector<RankedDate> ranked;
    std::int64_t totalVotes = 0;
    // Why the winning date may not be the day of a scan, one line each: the
    // volume does not record reads, or the date lies in the future; and the
    // folders that could not be read, whose files are missing from the count.
    QStringList doubts;
    // From ChartDaysBeforeWinner days before the winning date up to the
    // latest voting date or today, whichever is later; empty without a winner.
    std::vector<ChartDay> chart;
    std::int64_t entries = 0;
    std::int64_t folders = 0;
    std::int64_t unreadableFolders = 0;
    std::int64_t entriesWithoutTime = 0;
    double seconds = 0;
    bool accessTimesRecorded = true;
    QDate today;

    // The first of `ranked`; null when no file voted.
    const RankedDate *winner() const { return ranked.empty() ? nullptr : &ranked.front(); }
};

RankedReport rankSurvey(const scan::Survey &survey);

// Votes per date (in date order) -> one row per text, ranked as RankedReport::ranked.
std::vector<RankedDate> rankDates(const std::vector<scan::DateVotes> &votesPerDate, const QDate &today);

} // namespace report
