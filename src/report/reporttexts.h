// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the Verify command, made from a ranked report alone: the
// result message with its lines of doubt, the same on the command line's
// lines, and the details. Shared by the window and the command line.
#pragma once

#include "report/rankedreport.h"

#include <QString>
#include <QStringList>

namespace report {

// What the window and the command line say of a drive the survey refuses
// (survey::isRefusedDrive).
inline const QString HardDriveOnlyMessage = QStringLiteral("Go on a hard drive !");

// The result message for the drive letter, the winning date's weekday number
// (1 Sunday .. 7 Saturday) and its text.
QString lastScanMessage(char driveLetter, int weekday, const QString &dateText);
QString nothingToCountMessage(char driveLetter);

// The message of the result box: lastScanMessage for the winner, or
// nothingToCountMessage when no file voted, then the doubts after a blank line.
QString resultMessage(const RankedReport &report);

// The same words for a terminal: the message on one line, then the line of
// when the winning date was read (where known), then one line per doubt.
QStringList resultLines(const RankedReport &report);

// The details: the first RankedShown ranked dates with weekday, votes and
// share of all votes (and, where reads are known, the votes of files read
// after they were written and the day's span), the head of the ranking of
// those files alone (or why it is not known), then the counts of entries,
// folders, unreadable folders (the first UnreadableShown named) and entries
// without a usable time; no line break at the end.
inline constexpr std::size_t UnreadableShown = 10;
QString detailsText(const RankedReport &report);

} // namespace report
