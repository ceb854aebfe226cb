// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/reporttexts.h"

#include "filedates/filedates.h"
#include "report/doubts.h"
#include "report/spantext.h"
#include "sys/displayname.h"

#include <algorithm>

namespace report {

namespace {

// Writes the texts shown for a ranked report, without ranking anything again. resultMessage and
// resultLines join the same three parts, the headline, the evidence line and the doubts, one with
// line breaks for a box and one as separate lines. detailsText builds its tables through
// rankingText and detailsLine, then adds the read ranking and the counts.
QString headline(const RankedReport &report)
{
    const RankedDate *winner = report.winner();
    return winner ? lastScanMessage(report.driveLetter, winner->weekday, winner->text)
                  : nothingToCountMessage(report.driveLetter);
}

// Whether the rows show the read votes and spans.
enum class ReadColumns { Shown, Left };

QString detailsLine(const RankedDate &row, qsizetype textWidth, ReadColumns read)
{
    // Padded texts, numbers of fixed width and the blank after "vote" keep the columns aligned
    // from row to row. A share of 0.125 is written as 12.5.
    QString line = QStringLiteral("  %1 %2 %3 %4  %5 %")
                       .arg(QLatin1String(filedates::DayNames[row.weekday]), row.text.leftJustified(textWidth))
                       .arg(row.votes, 8)
                       .arg(row.votes == 1 ? QStringLiteral("vote ") : QStringLiteral("votes"))
                       .arg(100.0 * row.share, 5, 'f', 1);
    if (read == ReadColumns::Shown) {
        line += QStringLiteral("  %1 read").arg(row.readVotes, 8);
        if (row.span.isValid())
            line += QStringLiteral("  %1, %2 %").arg(spanTimes(row.span)).arg(wholePercent(row.span.share()));
    }
    return line + u'\n';
}

QString rankingText(const std::vector<RankedDate> &ranked, ReadColumns read)
{
    const auto shown = std::min(ranked.size(), RankedShown);
    qsizetype textWidth = 0;
    // Only the rows shown are measured, so a longer text further down the ranking does not widen
    // the table.
    for (std::size_t i = 0; i < shown; ++i)
        textWidth = std::max(textWidth, ranked[i].text.size());
    QString text;
    for (std::size_t i = 0; i < shown; ++i)
        text += detailsLine(ranked[i], textWidth, read);
    return text;
}

QString readRankingText(const RankedReport &report)
{
    // Tested before the empty case, because rankSurvey clears readRanked when reads are unknown;
    // the other way round, the text would claim that no file was read.
    if (!report.readsKnown())
        return QStringLiteral("\nRead or only written, and when: not known: ") + readsUnknownReason(report.accessTimes)
            + u'\n';
    if (report.readRanked.empty())
        return QStringLiteral("\nNo file was read after it was last written.\n");
    const auto shown = std::min(report.readRanked.size(), RankedShown);
    // The read columns are left out here, since in this ranking the votes are the read votes
    // already.
    return (shown == 1
                ? QStringLiteral("\nThe most frequent date among files read after they were written:\n")
                : QStringLiteral("\nThe %1 most frequent dates among files read after they were written:\n").arg(shown))
        + rankingText(report.readRanked, ReadColumns::Left);
}

QString unreadableText(const RankedReport &report)
{
    QString text = QStringLiteral("\nFolders that could not be read: %1").arg(report.unreadableFolders);
    const std::size_t shown = std::min(report.unreadablePaths.size(), UnreadableShown);
    for (std::size_t i = 0; i < shown; ++i)
        text += QStringLiteral("\n  ") + sys::displayName(report.unreadablePaths[i]);
    // Counts from the total, not from the list of paths, which may be cut: 25 folders with 10
    // named give "and 15 more". When no path is named, the count above stands alone.
    if (report.unreadableFolders > std::int64_t(shown) && shown > 0)
        text += QStringLiteral("\n  and %1 more").arg(report.unreadableFolders - std::int64_t(shown));
    return text;
}

QStringList evidenceLines(const RankedReport &report)
{
    const RankedDate *winner = report.winner();
    // An empty list lets the callers append the result without a test and without leaving a blank
    // line.
    if (!winner || !report.readsKnown() || !winner->span.isValid())
        return {};
    // The span of a day whose files were mostly written, not read, is when they were written.
    const QString sentence = mostlyOnlyWritten(*winner)
        ? QStringLiteral("Its files were written between %1, %2 % of that day's votes.")
        : QStringLiteral("Read between %1, %2 % of that day's votes.");
    return {sentence.arg(spanTimes(winner->span, SpanWords::Between)).arg(wholePercent(winner->span.share()))};
}

} // namespace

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

QString resultMessage(const RankedReport &report)
{
    QString message = headline(report);
    // Evidence comes before the doubts, and the blank line is added only when one of them has
    // something to say.
    const QStringList after = evidenceLines(report) + report.doubts;
    if (!after.isEmpty())
        message += QStringLiteral("\r\n\r\n") + after.join(QStringLiteral("\r\n"));
    return message;
}

QStringList resultLines(const RankedReport &report)
{
    // simplified() turns the line breaks and runs of blanks of the message into single spaces, so
    // the headline fits on one line.
    return QStringList{headline(report).simplified()} + evidenceLines(report) + report.doubts;
}

QString detailsText(const RankedReport &report)
{
    const auto shown = std::min(report.ranked.size(), RankedShown);
    QString text = shown == 0 ? QStringLiteral("No file voted.\n")
        : shown == 1          ? QStringLiteral("The most frequent date:\n")
                              : QStringLiteral("The %1 most frequent dates:\n").arg(shown);
    // When reads are unknown the columns are dropped, and readRankingText gives the reason below
    // the table.
    text += rankingText(report.ranked, report.readsKnown() ? ReadColumns::Shown : ReadColumns::Left);
    if (shown > 0)
        text += readRankingText(report);
    text += QStringLiteral("\nEntries: %1\nFolders: %2").arg(report.entries).arg(report.folders);
    // Each of these parts starts with its own line break and ends without one, which keeps the end
    // of the text free of a break.
    text += unreadableText(report);
    text += QStringLiteral("\nEntries without a usable time: %1").arg(report.entriesWithoutTime);
    return text;
}

} // namespace report
