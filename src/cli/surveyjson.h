// SPDX-License-Identifier: GPL-3.0-or-later
// The whole Verify report as one JSON object on one line, for scripts and for
// collecting the results of many machines (ssh, jq).
#pragma once

#include "report/rankedreport.h"

#include <QByteArray>

namespace cli {

// Keys:
//   drive ("C:"), driveRoot ("C:\"), hostPath (the volume's mount point as
//   text; bytes that are not UTF-8 become U+FFFD) and hostPathBytes (the same
//   path's exact bytes in base64, to find it again);
//   date (ISO 8601), dateText (the locale's short date), weekday, votes and
//   share (0 to 1) of the winning text: the first of topDates;
//   totalVotes; doubt (the lines of doubt joined by a space) and doubts (the
//   same lines as an array); accessTimesRecorded;
//   topDates: up to ten of {date, dateText, weekday, votes, share}, ranked as
//   every other rendering ranks them (most votes first, ties to the text that
//   sorts first); a text shared by two dates (two-digit years) is one entry,
//   whose date is the one it stands for;
//   entries, folders, unreadableFolders, entriesWithoutTime, seconds.
// With no vote, date, dateText, weekday, votes, share and doubt are null.
QByteArray surveyJson(const report::RankedReport &report);

} // namespace cli
