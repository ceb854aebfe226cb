// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/rankedreport.h"

#include "filedates/filedates.h"
#include "report/doubts.h"

#include <QCollator>

#include <algorithm>
#include <map>

namespace report {

namespace {

// The dates behind one text while they are grouped.
struct TextGroup {
    // Votes add up over all dates of the text, while date and span belong to the one date chosen
    // to stand for it.
    RankedDate row;
    std::int64_t dateVotes = 0; // the votes of row.date alone
    // Turns true with the first date that is not after today and stays so; onlyFuture is its
    // opposite.
    bool anyNotFuture = false;
};

bool isAfter(const QDate &date, const QDate &today)
{
    // Without a valid today no date counts as future, so no row is marked onlyFuture.
    return today.isValid() && date > today;
}

// Whether `day` stands for its text better than the date chosen so far.
bool standsBetter(const survey::DateVotes &day, const TextGroup &group, const QDate &today)
{
    // More votes win outright. While no date is chosen dateVotes is 0, so the first date with
    // votes is taken.
    if (!group.row.date.isValid() || day.votes != group.dateVotes)
        return day.votes > group.dateVotes;
    const bool dayFuture = isAfter(day.date, today);
    const bool chosenFuture = isAfter(group.row.date, today);
    // On equal votes a date that is not in the future wins: with today between 2001-03-14 and
    // 2101-03-14, the text 3/14/01 stands for 2001.
    if (dayFuture != chosenFuture)
        return !dayFuture;
    // Both past: the latest. Both future: the nearest.
    return dayFuture ? day.date < group.row.date : day.date > group.row.date;
}

bool textSortsBefore(const QCollator &collator, const QString &a, const QString &b)
{
    const int order = collator.compare(a, b);
    // Texts the collator calls equal, such as two that differ only in case, are still put in a
    // fixed order.
    return order != 0 ? order < 0 : a < b;
}

} // namespace

// Groups the days by text in one pass, then fills in what depends on the whole: the weekday of the
// date finally chosen and the share of the total. The map only groups; the order comes from the
// sort at the end.
std::vector<RankedDate> rankDates(const std::vector<survey::DateVotes> &votesPerDate, const QDate &today)
{
    std::int64_t total = 0;
    std::map<QString, TextGroup> perText;
    for (const survey::DateVotes &day : votesPerDate) {
        TextGroup &group = perText[day.text];
        group.row.text = day.text;
        group.row.votes += day.votes;
        group.row.readVotes += day.readVotes;
        group.anyNotFuture = group.anyNotFuture || !isAfter(day.date, today);
        if (standsBetter(day, group, today)) {
            group.row.date = day.date;
            group.row.span = day.span;
            group.dateVotes = day.votes;
        }
        total += day.votes;
    }
    std::vector<RankedDate> ranked;
    ranked.reserve(perText.size());
    for (auto &[text, group] : perText) {
        group.row.weekday = filedates::weekdayNumber(group.row.date);
        // 3 votes of 12 give 0.25; the test avoids dividing zero by zero when no day has votes.
        group.row.share = total > 0 ? double(group.row.votes) / double(total) : 0.0;
        group.row.onlyFuture = !group.anyNotFuture;
        ranked.push_back(std::move(group.row));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(ranked.begin(), ranked.end(), [&collator](const RankedDate &a, const RankedDate &b) {
        return a.votes != b.votes ? a.votes > b.votes : textSortsBefore(collator, a.text, b.text);
    });
    return ranked;
}

std::vector<RankedDate> rankReadDates(const std::vector<survey::DateVotes> &votesPerDate, const QDate &today)
{
    std::vector<survey::DateVotes> read;
    for (const survey::DateVotes &day : votesPerDate) {
        // The read votes go in as both votes and readVotes, so rankDates ranks by them and shares
        // are of read votes alone. A text shared by several dates may therefore stand for another
        // date here than in the main ranking.
        if (day.readVotes > 0)
            read.push_back(survey::DateVotes{day.text, day.date, day.readVotes, day.readVotes, day.span});
    }
    return rankDates(read, today);
}

RankedReport rankSurvey(const survey::Survey &survey)
{
    RankedReport report;
    report.driveLetter = survey.driveLetter;
    report.driveRoot = survey.driveRoot;
    report.hostRoot = survey.hostRoot;
    report.ranked = rankDates(survey.votesPerDate, survey.today);
    report.readRanked = rankReadDates(survey.votesPerDate, survey.today);
    for (const RankedDate &row : report.ranked)
        report.totalVotes += row.votes;
    report.accessTimes = survey.accessTimes;
    // No file read after it was written: the same, whoever found it.
    if (report.accessTimes == survey::AccessTimes::Recorded && report.readRanked.empty() && report.winner())
        report.accessTimes = survey::AccessTimes::NeverAfterWrite;
    // As the first JSON layout meant it: a volume that keeps only the dates of reads records them.
    report.accessTimesRecorded =
        report.accessTimes == survey::AccessTimes::Recorded || report.accessTimes == survey::AccessTimes::DateOnly;
    if (!report.readsKnown())
        report.readRanked.clear(); // what the volume keeps cannot tell reads from writes
    report.entries = survey.entries;
    report.folders = survey.folders;
    report.unreadableFolders = survey.unreadableFolders;
    report.unreadablePaths = survey.unreadablePaths;
    report.entriesWithoutTime = survey.entriesWithoutTime;
    report.seconds = survey.seconds;
    report.today = survey.today;
    // Has to follow the steps above: the doubts depend on the ranking, on accessTimes after its
    // possible change to NeverAfterWrite, and on unreadableFolders.
    report.doubtList = doubtsOf(report);
    for (const Doubt &doubt : report.doubtList)
        report.doubts << doubt.text;
    // Kept in ranking order, because chartBands takes the first date as the winner and numbers the
    // others by position.
    std::vector<QDate> shown;
    for (std::size_t i = 0; i < std::min(report.ranked.size(), RankedShown); ++i)
        shown.push_back(report.ranked[i].date);
    // Gets the votes per date, not the grouped rows, so dates that share a text keep separate bars
    // and days outside the ranking still show their votes.
    report.chart = chartBands(survey.votesPerDate, shown);
    return report;
}

} // namespace report
