// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/doubts.h"

#include "filedates/filedates.h"

namespace report {

namespace {

// Gathers the reasons to doubt a winning date as pairs of code and sentence. doubtsOf tests the
// report in a fixed order: first at most one doubt about missing reads or a future date, then one
// about files mostly written, then the unreadable folders. It relies on the access times and read
// ranking that rankSurvey has settled before the call.
QString votesText(std::int64_t votes)
{
    return votes == 1 ? QStringLiteral("1 vote") : QStringLiteral("%1 votes").arg(votes);
}

Doubt onlyWrittenDoubt(const RankedDate &winner, const RankedDate &readHead)
{
    // With 10 votes, 3 of them read, this says "7 of 10". The last arg call fills %3 and %4
    // together, so a percent sign in the date text is not taken for a place marker.
    return {doubtcode::WinnerOnlyWritten,
            QStringLiteral("Most files of this date (%1 of %2) were not read after they were last written: they "
                           "were copied, saved or unpacked that day, not read (a file renamed, moved or given "
                           "other rights after it was read counts as not read too). Among files read after they "
                           "were written, the most frequent date is %3, with %4.")
                .arg(winner.votes - winner.readVotes)
                .arg(winner.votes)
                .arg(dayText(readHead), votesText(readHead.votes))};
}

Doubt unreadableDoubt(std::int64_t folders)
{
    return {doubtcode::UnreadableFolders,
            folders == 1
                ? QStringLiteral("1 folder could not be read: the files in it were not counted.")
                : QStringLiteral("%1 folders could not be read: the files in them were not counted.").arg(folders)};
}

} // namespace

QString dayText(const RankedDate &row)
{
    // Trimmed so that padding in the table of names does not show inside a sentence; detailsLine
    // uses the names untrimmed for its columns.
    return QLatin1String(filedates::DayNames[row.weekday]).trimmed() + u' ' + row.text;
}

bool mostlyOnlyWritten(const RankedDate &row)
{
    // Doubling avoids a fraction: 4 read of 9 gives 8 < 9, so true; exactly half, 5 of 10, gives
    // 10 < 10, so false.
    return 2 * row.readVotes < row.votes;
}

std::vector<Doubt> doubtsOf(const RankedReport &report)
{
    std::vector<Doubt> doubts;
    const RankedDate *winner = report.winner();
    if (winner && report.accessTimes == survey::AccessTimes::NotRecorded)
        doubts.push_back({doubtcode::NoAccessTimes,
                          QStringLiteral("This drive is mounted with \"noatime\": it does not record when files are "
                                         "read, so this date may not be the day of a scan.")});
    else if (winner && report.accessTimes == survey::AccessTimes::NeverAfterWrite)
        doubts.push_back({doubtcode::NeverReadAfterWrite,
                          QStringLiteral("No file on this drive was read after its last change: the drive may not "
                                         "record when files are read, so this date may not be the day of a scan.")});
    else if (winner && winner->onlyFuture)
        doubts.push_back({doubtcode::FutureDate,
                          QStringLiteral("This date is in the future: a clock was wrong when the files were read, "
                                         "so it may not be the day of a scan.")});
    // Outside the chain above, so a future date can get this doubt as well. The read ranking must
    // have a first row, because the sentence quotes it.
    if (winner && report.accessTimes == survey::AccessTimes::Recorded && mostlyOnlyWritten(*winner)
        && !report.readRanked.empty())
        doubts.push_back(onlyWrittenDoubt(*winner, report.readRanked.front()));
    // Needs no winner: unread folders matter even when no file voted.
    if (report.unreadableFolders > 0)
        doubts.push_back(unreadableDoubt(report.unreadableFolders));
    return doubts;
}

} // namespace report
