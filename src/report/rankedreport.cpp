// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/rankedreport.h"

#include "filedates/filedates.h"

#include <QCollator>

#include <algorithm>
#include <map>

namespace report {

namespace {

// The dates behind one text while they are grouped.
struct TextGroup {
    RankedDate row;
    std::int64_t dateVotes = 0; // the votes of row.date alone
    bool anyNotFuture = false;
};

bool isAfter(const QDate &date, const QDate &today)
{
    return today.isValid() && date > today;
}

// Whether `day` stands for its text better than the date chosen so far.
bool standsBetter(const scan::DateVotes &day, const TextGroup &group, const QDate &today)
{
    if (!group.row.date.isValid() || day.votes != group.dateVotes)
        return day.votes > group.dateVotes;
    const bool dayFuture = isAfter(day.date, today);
    const bool chosenFuture = isAfter(group.row.date, today);
    if (dayFuture != chosenFuture)
        return !dayFuture;
    // Both past: the latest. Both future: the nearest.
    return dayFuture ? day.date < group.row.date : day.date > group.row.date;
}

bool textSortsBefore(const QCollator &collator, const QString &a, const QString &b)
{
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

std::vector<ChartDay> chartOf(const std::vector<scan::DateVotes> &votesPerDate, const RankedDate &winner,
                              const QDate &today)
{
    const QDate first = winner.date.addDays(-ChartDaysBeforeWinner);
    QDate last = votesPerDate.back().date;
    if (today.isValid() && today > last)
        last = today;
    std::vector<ChartDay> chart;
    chart.reserve(std::size_t(first.daysTo(last) + 1));
    auto known = std::lower_bound(votesPerDate.begin(), votesPerDate.end(), first,
                                  [](const scan::DateVotes &day, const QDate &date) { return day.date < date; });
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        ChartDay bar{day, 0};
        if (known != votesPerDate.end() && known->date == day)
            bar.votes = (known++)->votes;
        chart.push_back(bar);
    }
    return chart;
}

QString accessTimesDoubt(scan::AccessTimes accessTimes)
{
    if (accessTimes == scan::AccessTimes::NotRecorded)
        return QStringLiteral("This drive is mounted with \"noatime\": it does not record when files are read, "
                              "so this date may not be the day of a scan.");
    return QStringLiteral("No file on this drive was read after its last change: the drive may not record "
                          "when files are read, so this date may not be the day of a scan.");
}

QString unreadableDoubt(std::int64_t folders)
{
    return folders == 1
        ? QStringLiteral("1 folder could not be read: the files in it were not counted.")
        : QStringLiteral("%1 folders could not be read: the files in them were not counted.").arg(folders);
}

QStringList doubtsOf(const scan::Survey &survey, const RankedDate *winner)
{
    QStringList doubts;
    if (winner && survey.accessTimes != scan::AccessTimes::Recorded)
        doubts << accessTimesDoubt(survey.accessTimes);
    else if (winner && winner->onlyFuture)
        doubts << QStringLiteral("This date is in the future: a clock was wrong when the files were read, "
                                 "so it may not be the day of a scan.");
    if (survey.unreadableFolders > 0)
        doubts << unreadableDoubt(survey.unreadableFolders);
    return doubts;
}

} // namespace

std::vector<RankedDate> rankDates(const std::vector<scan::DateVotes> &votesPerDate, const QDate &today)
{
    std::int64_t total = 0;
    std::map<QString, TextGroup> perText;
    for (const scan::DateVotes &day : votesPerDate) {
        TextGroup &group = perText[day.text];
        group.row.text = day.text;
        group.row.votes += day.votes;
        group.anyNotFuture = group.anyNotFuture || !isAfter(day.date, today);
        if (standsBetter(day, group, today)) {
            group.row.date = day.date;
            group.dateVotes = day.votes;
        }
        total += day.votes;
    }
    std::vector<RankedDate> ranked;
    ranked.reserve(perText.size());
    for (auto &[text, group] : perText) {
        group.row.weekday = filedates::weekdayNumber(group.row.date);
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

RankedReport rankSurvey(const scan::Survey &survey)
{
    RankedReport report;
    report.driveLetter = survey.driveLetter;
    report.driveRoot = survey.driveRoot;
    report.hostRoot = survey.hostRoot;
    report.ranked = rankDates(survey.votesPerDate, survey.today);
    for (const RankedDate &row : report.ranked)
        report.totalVotes += row.votes;
    report.doubts = doubtsOf(survey, report.winner());
    if (const RankedDate *winner = report.winner())
        report.chart = chartOf(survey.votesPerDate, *winner, survey.today);
    report.entries = survey.entries;
    report.folders = survey.folders;
    report.unreadableFolders = survey.unreadableFolders;
    report.entriesWithoutTime = survey.entriesWithoutTime;
    report.seconds = survey.seconds;
    report.accessTimesRecorded = survey.accessTimes == scan::AccessTimes::Recorded;
    report.today = survey.today;
    return report;
}

} // namespace report
