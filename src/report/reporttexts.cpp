// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/reporttexts.h"

#include "filedates/filedates.h"

#include <algorithm>

namespace report {

namespace {

QString headline(const RankedReport &report)
{
    const RankedDate *winner = report.winner();
    return winner ? lastScanMessage(report.driveLetter, winner->weekday, winner->text)
                  : nothingToCountMessage(report.driveLetter);
}

QString detailsLine(const RankedDate &row, qsizetype textWidth)
{
    return QStringLiteral("  %1 %2 %3 %4  %5 %\n")
        .arg(QLatin1String(filedates::DayNames[row.weekday]), row.text.leftJustified(textWidth))
        .arg(row.votes, 8)
        .arg(row.votes == 1 ? QStringLiteral("vote ") : QStringLiteral("votes"))
        .arg(100.0 * row.share, 5, 'f', 1);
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
    if (!report.doubts.isEmpty())
        message += QStringLiteral("\r\n\r\n") + report.doubts.join(QStringLiteral("\r\n"));
    return message;
}

QStringList resultLines(const RankedReport &report)
{
    return QStringList{headline(report).simplified()} + report.doubts;
}

QString detailsText(const RankedReport &report)
{
    const auto shown = std::min(report.ranked.size(), std::size_t(DetailsDates));
    qsizetype textWidth = 0;
    for (std::size_t i = 0; i < shown; ++i)
        textWidth = std::max(textWidth, report.ranked[i].text.size());
    QString text =
        shown == 0 ? QStringLiteral("No file voted.\n") : QStringLiteral("The %1 most frequent dates:\n").arg(shown);
    for (std::size_t i = 0; i < shown; ++i)
        text += detailsLine(report.ranked[i], textWidth);
    text += QStringLiteral("\nEntries: %1\nFolders: %2\nFolders that could not be read: %3\n"
                           "Entries without a usable time: %4")
                .arg(report.entries)
                .arg(report.folders)
                .arg(report.unreadableFolders)
                .arg(report.entriesWithoutTime);
    return text;
}

} // namespace report
