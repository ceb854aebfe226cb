// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/verifycommand.h"

#include "cli/interrupt.h"
#include "cli/operandpaths.h"
#include "cli/output.h"
#include "cli/progressline.h"
#include "cli/surveyjson.h"
#include "cli/surveyprocess.h"
#include "filedates/filedates.h"
#include "scan/lastscan.h"
#include "scan/survey.h"
#include "sys/drives.h"
#include "sys/localeformats.h"

#include <csignal>

namespace cli {

namespace {

// Set (to anything) by the tests only: the program stops itself just before
// it starts the survey's process, once Ctrl+C is caught, so that a test can
// send SIGINT at a known point and resume it; the survey's process then starts
// with the stop request already made. It changes nothing else.
constexpr const char *PauseBeforeWalkVariable = "FOLVIK_TEST_PAUSE_BEFORE_WALK";

// The survey in its own process, stopped by Ctrl+C (surveyprocess.h).
SurveyResult surveyWatched(const scan::SurveyArgs &args, ProgressLine &progress)
{
    InterruptCatcher interrupts;
    // The process has one thread here, so a SIGINT sent while it is stopped
    // is handled before raise() returns.
    if (qEnvironmentVariableIsSet(PauseBeforeWalkVariable))
        std::raise(SIGSTOP);
    return surveyInOwnProcess(args, progress);
}

// The result message's words on one line.
void printResultLine(const scan::Survey &survey, const scan::DateVotes &winner)
{
    printLine(
        scan::lastScanMessage(survey.driveLetter, filedates::weekdayNumber(winner.date), winner.text).simplified());
    if (const auto doubt = scan::doubtLine(survey))
        printLine(*doubt);
}

ExitStatus report(const scan::Survey &survey, VerifyOutput output)
{
    const auto winner = survey.winner();
    if (output == VerifyOutput::Json) {
        printBytesLine(surveyJson(survey));
    } else if (!winner) {
        printLine(scan::nothingToCountMessage(survey.driveLetter));
    } else {
        printResultLine(survey, *winner);
    }
    if (output == VerifyOutput::Details) {
        printLine(QString());
        std::fputs(scan::detailsText(survey).toLocal8Bit().constData(), stdout);
        printLine(QStringLiteral("Seconds: %1").arg(survey.seconds, 0, 'f', 2));
    }
    return winner ? Success : NothingToCount;
}

ExitStatus conclude(const scan::SurveyOutcome &outcome, const QByteArray &drivePath, VerifyOutput output)
{
    switch (outcome.end) {
    case scan::SurveyEnd::Stopped:
        printError(QStringLiteral("interrupted."));
        return Interrupted;
    case scan::SurveyEnd::NoSuchDrive:
        printError(QStringLiteral("no drive %1 on this machine.").arg(QString::fromLatin1(drivePath.left(2))));
        return BadArguments;
    case scan::SurveyEnd::Finished:
        break;
    }
    return report(outcome.survey, output);
}

} // namespace

ExitStatus verify(const std::optional<QByteArray> &driveOrPath, VerifyOutput output)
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
    const SurveyResult result = surveyWatched(args, progress);
    progress.clear();
    if (const auto *outcome = std::get_if<scan::SurveyOutcome>(&result))
        return conclude(*outcome, args.drivePath, output);
    if (const auto *failure = std::get_if<SurveyFailure>(&result)) {
        printError(failure->text); // as if the survey had thrown here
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
