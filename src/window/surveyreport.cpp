// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/surveyreport.h"

#include "report/rankedreport.h"
#include "report/reporttexts.h"
#include "window/surveychart.h"

namespace window {

void showSurveyReport(const survey::Survey &survey, const sys::DateFormats &formats, sys::Dialogs &dialogs)
{
    const report::RankedReport ranked = report::rankSurvey(survey);
    const QString message = report::resultMessage(ranked);
    // Without a winner there is no date to mark, so the plain message is shown, without details or
    // chart.
    if (!ranked.winner()) {
        dialogs.message(sys::MessageKind::Warning, message, sys::Buttons::Ok);
        return;
    }
    sys::MessageDetails details;
    details.text = report::detailsText(ranked);
    // Captured by value, so the function does not depend on these locals when it is called. Each
    // call makes a new chart without a parent, which the caller has to own.
    details.makePicture = [ranked, formats] { return new SurveyChart(ranked, formats); };
    dialogs.messageWithDetails(sys::MessageKind::Warning, message, sys::Buttons::Ok, details);
}

} // namespace window
