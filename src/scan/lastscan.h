// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the Verify command, built from a survey alone: the result
// message with its line of doubt, the details, and the days of the chart.
// Pure functions, shared by the window and the command line.
#pragma once

#include "scan/survey.h"

#include <QString>

#include <optional>
#include <vector>

namespace scan {

// Verify is for hard drives: drives A and B (floppy drives) are refused.
bool isRefusedDrive(char driveLetter);
inline const QString HardDriveOnlyMessage = QStringLiteral("Go on a hard drive !");

// The result message for the drive letter, the winning date's weekday number
// (1 Sunday .. 7 Saturday) and its text.
QString lastScanMessage(char driveLetter, int weekday, const QString &dateText);
QString nothingToCountMessage(char driveLetter);

// Why the winning date may not be the day of a scan: the volume does not
// record access times (mounted "noatime", or no voting file was read after its
// last change), or the date lies in the future. None otherwise, and
// none without a winner.
std::optional<QString> doubtLine(const Survey &survey);

// The message of the result box: lastScanMessage with the weekday of the
// date the winning text stands for, then the doubt line after a blank line
// if there is one; nothingToCountMessage when no file voted.
QString resultMessage(const Survey &survey);

// The details: the ten most frequent dates with weekday, votes and share of
// all votes, then the counts of entries, folders, unreadable folders and
// entries without a usable time.
QString detailsText(const Survey &survey);

// The votes of each of the `days` days up to and including the winning date,
// oldest first (days without votes count 0); empty without a winner.
inline constexpr int ChartDays = 60;
std::vector<DateVotes> chartDays(const Survey &survey, int days = ChartDays);

} // namespace scan
