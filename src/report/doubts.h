// SPDX-License-Identifier: GPL-3.0-or-later
// Why the winning date of a survey may not be the day of a scan, each as a
// code for scripts and a sentence for people. At most one doubt about how
// reads are recorded: a volume mounted "noatime" says nothing of reads, so
// it is the only one given then; a volume on which no file was read after it
// was written gives that one alone; only otherwise is a winning date whose
// files were mostly written, not read, called so.
#pragma once

#include "report/rankedreport.h"

#include <vector>

namespace report {

namespace doubtcode {
inline const QString NoAccessTimes = QStringLiteral("noAccessTimes");
inline const QString NeverReadAfterWrite = QStringLiteral("neverReadAfterWrite");
inline const QString FutureDate = QStringLiteral("futureDate");
inline const QString WinnerOnlyWritten = QStringLiteral("winnerOnlyWritten");
inline const QString UnreadableFolders = QStringLiteral("unreadableFolders");
} // namespace doubtcode

// The doubts of a report whose rankings, access times and unreadable
// folders are filled in.
std::vector<Doubt> doubtsOf(const RankedReport &report);

// Whether most votes of `row` come from files not read since they were written.
bool mostlyOnlyWritten(const RankedDate &row);

// "Tuesday 08/12/2026" for a ranked row.
QString dayText(const RankedDate &row);

} // namespace report
