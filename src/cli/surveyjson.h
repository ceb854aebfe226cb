// SPDX-License-Identifier: GPL-3.0-or-later
// The whole Verify report as one JSON object on one line, for scripts and for
// collecting the results of many machines (ssh, jq).
#pragma once

#include "report/rankedreport.h"

#include <QByteArray>

namespace cli {

// The keys and their types are those of the manual page's JSON section. The
// first layout's keys keep their names, types and meanings; formatVersion
// tells the layout, and the keys it added come beside them (the doubts again
// as objects with a stable code, the ranking of files read after they were
// written, each date's span, the unreadable folders named).
QByteArray surveyJson(const report::RankedReport &report);

} // namespace cli
