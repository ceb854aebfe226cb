// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/lastscan.h"

#include "filedates/filedates.h"

#include <algorithm>

namespace scan {

namespace {

// Turns a finished survey into the texts shown to the user and the bars of a chart. The main
// message is built around the survey's winner, with at most one doubt added below it; without a
// winner it becomes a plain notice that there was nothing to count. The details and the chart both
// start from the votes per date, one ranking them by frequency, the other walking them in date
// order. Nothing is kept between calls, and the survey is only read.
constexpr int DetailsDates = 10;

QString weekdayName(const QDate &date)
{
    return QLatin1String(filedates::DayNames[filedates::weekdayNumber(date)]);
}

} // namespace

bool isRefusedDrive(char driveLetter)
{
    return driveLetter == 'A' || driveLetter == 'B';
}

// `weekday` indexes DayNames unchecked, so it has to come from weekdayNumber, as in resultMessage.
QString lastScanMessage(char driveLetter, int weekday, const QString &dateText)
{
    return QStringLiteral("The date of your last virus detection,\r\n on disk ") + QChar::fromLatin1(driveLetter)
        + QStringLiteral(", is probably :\r\n\r\n") + QStringLiteral("      ")
        + QLatin1String(filedates::DayNames[weekday]) + u' ' + dateText;
}

QString nothingToCountMessage(char driveLetter)
{
    return QStringLiteral("No file with a last-access date was found on disk %1.").arg(QChar::fromLatin1(driveLetter));
}

// Gives the first doubt that applies, so a "noatime" mount hides the check for a future date.
// Without a winner there is no date to doubt.
std::optional<QString> doubtLine(const Survey &survey)
{
    const auto winner = survey.winner();
    if (!winner)
        return std::nullopt;
    if (survey.accessTimes == AccessTimes::NotRecorded)
        return QStringLiteral("This drive is mounted with \"noatime\": it does not record when files are read, "
                              "so this date may not be the day of a scan.");
    if (survey.accessTimes == AccessTimes::NeverAfterWrite)
        return QStringLiteral("No file on this drive was read after its last change: the drive may not record "
                              "when files are read, so this date may not be the day of a scan.");
    // An invalid `today` skips this check, and a winner dated today raises no doubt.
    if (survey.today.isValid() && winner->date > survey.today)
        return QStringLiteral("This date is in the future: a clock was wrong when the files were read, "
                              "so it may not be the day of a scan.");
    return std::nullopt;
}

QString resultMessage(const Survey &survey)
{
    const auto winner = survey.winner();
    if (!winner)
        return nothingToCountMessage(survey.driveLetter);
    QString message = lastScanMessage(survey.driveLetter, filedates::weekdayNumber(winner->date), winner->text);
    if (const auto doubt = doubtLine(survey))
        message += QStringLiteral("\r\n\r\n") + *doubt;
    return message;
}

QString detailsText(const Survey &survey)
{
    // Sorted as a copy: chartDays searches the survey's own list by date.
    std::vector<DateVotes> dates = survey.votesPerDate;
    // Equal votes put the later date first, so the cut to ten drops the older ones.
    std::stable_sort(dates.begin(), dates.end(), [](const DateVotes &a, const DateVotes &b) {
        return a.votes != b.votes ? a.votes > b.votes : a.date > b.date;
    });
    if (dates.size() > std::size_t(DetailsDates))
        dates.resize(std::size_t(DetailsDates));

    // Taken from the whole survey, not the shortened list, so the shares shown may add up to less
    // than 100 %.
    const std::int64_t total = survey.totalVotes();
    qsizetype textWidth = 0;
    for (const DateVotes &date : dates)
        textWidth = std::max(textWidth, date.text.size());
    QString text = dates.empty() ? QStringLiteral("No file voted.\n")
                                 : QStringLiteral("The %1 most frequent dates:\n").arg(dates.size());
    for (const DateVotes &date : dates) {
        // One vote of eight gives 12.5; a total of zero gives 0.0 instead of a division by zero.
        const double share = total > 0 ? 100.0 * double(date.votes) / double(total) : 0.0;
        text += QStringLiteral("  %1 %2 %3 %4  %5 %\n")
                    .arg(weekdayName(date.date), date.text.leftJustified(textWidth))
                    .arg(date.votes, 8)
                    .arg(date.votes == 1 ? QStringLiteral("vote ") : QStringLiteral("votes"))
                    .arg(share, 5, 'f', 1);
    }
    text += QStringLiteral("\nEntries: %1\nFolders: %2\nFolders that could not be read: %3\n"
                           "Entries without a usable time: %4\n")
                .arg(survey.entries)
                .arg(survey.folders)
                .arg(survey.unreadableFolders)
                .arg(survey.entriesWithoutTime);
    return text;
}

// Returns exactly `days` entries in ascending order, the winner's day last, or none without a
// winner or a positive count.
std::vector<DateVotes> chartDays(const Survey &survey, int days)
{
    const auto winner = survey.winner();
    if (!winner || days <= 0)
        return {};
    std::vector<DateVotes> chart;
    chart.reserve(std::size_t(days));
    // Both ends count: 7 days up to the 20th start on the 14th.
    const QDate first = winner->date.addDays(1 - days);
    // The binary search needs votesPerDate in ascending date order.
    auto known = std::lower_bound(survey.votesPerDate.begin(), survey.votesPerDate.end(), first,
                                  [](const DateVotes &day, const QDate &date) { return day.date < date; });
    for (QDate day = first; day <= winner->date; day = day.addDays(1)) {
        DateVotes bar{QString(), day, 0};
        // `known` moves on only when its day is reached; a day without votes keeps the zero bar
        // with empty text.
        if (known != survey.votesPerDate.end() && known->date == day) {
            bar = *known;
            ++known;
        }
        chart.push_back(bar);
    }
    return chart;
}

} // namespace scan
