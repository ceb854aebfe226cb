// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/surveyreport.h"

#include "app/surveychart.h"
#include "scan/lastscan.h"

namespace app {

void showSurveyReport(const scan::Survey &survey, sys::Dialogs &dialogs)
{
    const auto winner = survey.winner();
    if (!winner) {
        dialogs.message(sys::MessageKind::Warning, scan::resultMessage(survey), sys::Buttons::Ok);
        return;
    }
    sys::MessageDetails details;
    details.text = scan::detailsText(survey);
    // Both captures are evaluated now and held by value, so the callback keeps no reference to
    // survey. Each call allocates a new chart and hands it to its caller; winner is known to be
    // set here.
    details.makePicture = [days = scan::chartDays(survey), marked = winner->date] {
        return new SurveyChart(days, marked);
    };
    dialogs.messageWithDetails(sys::MessageKind::Warning, scan::resultMessage(survey), sys::Buttons::Ok, details);
}

} // namespace app
