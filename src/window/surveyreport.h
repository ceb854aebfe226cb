// SPDX-License-Identifier: GPL-3.0-or-later
// The result box of Verify: the survey's message, its details behind
// "Show Details...", and the chart of the last days in the box.
#pragma once

#include "survey/survey.h"
#include "sys/dialogs.h"
#include "sys/localeformats.h"

namespace window {

// `formats`: those of the chart's dates.
void showSurveyReport(const survey::Survey &survey, const sys::DateFormats &formats, sys::Dialogs &dialogs);

} // namespace window
