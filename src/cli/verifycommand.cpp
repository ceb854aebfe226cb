// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/verifycommand.h"

#include "cli/interrupt.h"
#include "cli/operandpaths.h"
#include "cli/output.h"
#include "cli/progressline.h"
#include "cli/surveyjson.h"
#include "cli/surveyprocess.h"
#include "report/rankedreport.h"
#include "report/reporttexts.h"
#include "scan/survey.h"
#include "sys/drives.h"
#include "sys/errortext.h"
#include "sys/localeformats.h"

namespace cli {

namespace {

// The survey in its own process, stopped by Ctrl+C (surveyprocess.h).
SurveyProcessResult surveyWatched(const scan::SurveyArgs &args, ProgressLine &progress,
                                  const BeforeSurvey &beforeSurvey)
{
    InterruptCatcher interrupts;
    if (beforeSurvey)
        beforeSurvey();
    return surveyInOwnProcess(args, progress);
}

ExitStatus report(const scan::Survey &survey, VerifyOutput output)
{
    const report::RankedReport ranked = report::rankSurvey(survey);
    if (output == VerifyOutput::Json) {
        printBytesLine(surveyJson(ranked));
    } else {
        for (const QString &line : report::resultLines(ranked))
            printLine(line);
    }
    if (output == VerifyOutput::Details) {
        printLine(QString());
        printLine(report::detailsText(ranked));
        printLine(QStringLiteral("Seconds: %1").arg(ranked.seconds, 0, 'f', 2));
    }
    return ranked.winner() ? Success : NothingToCount;
}

ExitStatus conclude(const scan::SurveyOutcome &outcome, const QByteArray &drivePath, VerifyOutput output)
{
    switch (outcome.end) {
    case scan::SurveyEnd::Stopped:
        printError(QStringLiteral("interrupted."));
        return Interrupted;
    case scan::SurveyEnd::NoSuchDrive:
        printError(sys::noSuchDriveText(QString::fromLatin1(drivePath.left(2))));
        return BadArguments;
    case scan::SurveyEnd::Finished:
        break;
    }
    return report(outcome.survey, output);
}

} // namespace

ExitStatus verify(const std::optional<QByteArray> &driveOrPath, VerifyOutput output, const BeforeSurvey &beforeSurvey)
{
    const auto drive = driveToVerify(driveOrPath);
    if (const auto *refusal = std::get_if<Refusal>(&drive)) {
        printError(refusal->message);
        return BadArguments;
    }
    scan::SurveyArgs args;
    args.drivePath = std::get<QByteArray>(drive);
    args.drives = sys::drives();
    args.formats = sys::currentFormats();

    // The estimate comes from the survey's process: it asks the volume.
    ProgressLine progress(args.drivePath[0], 0, ProgressLine::forStandardError());
    const SurveyProcessResult result = surveyWatched(args, progress, beforeSurvey);
    progress.clear();
    if (const auto *outcome = std::get_if<scan::SurveyOutcome>(&result))
        return conclude(*outcome, args.drivePath, output);
    if (const auto *failure = std::get_if<scan::SurveyFailure>(&result)) {
        printError(sys::failureText(failure->failure)); // as if the survey had thrown here
        return BadArguments;
    }
    if (const auto *lost = std::get_if<SurveyLost>(&result)) {
        printError(QStringLiteral("the survey ended without a result: %1.").arg(lost->reason));
        return SurveyFailed;
    }
    printError(QStringLiteral("interrupted.")); // and the survey's process left behind
    return Interrupted;
}

} // namespace cli
