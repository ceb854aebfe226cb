// SPDX-License-Identifier: GPL-3.0-or-later
// The whole survey as one JSON object on one line, for scripts and for
// collecting the results of many machines (ssh, jq).
#pragma once

#include "scan/survey.h"

#include <QByteArray>

namespace cli {

// Keys: drive ("C:"), driveRoot, hostPath, date (ISO 8601) and dateText (the
// locale's short date) of the winning text, weekday, votes (the winner's),
// totalVotes, doubt, accessTimesRecorded, topDates (up to ten of
// {date, dateText, weekday, votes}, most votes first, as the winner is
// chosen), entries, folders, unreadableFolders, entriesWithoutTime, seconds.
// With no vote, date, dateText, weekday, votes and doubt are null.
QByteArray surveyJson(const scan::Survey &survey);

} // namespace cli
