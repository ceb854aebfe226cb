// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/verifycommand.h"

#include "cli/interrupt.h"
#include "cli/operandpaths.h"
#include "cli/output.h"
#include "cli/progressline.h"
#include "cli/surveyjson.h"
#include "filedates/filedates.h"
#include "scan/lastscan.h"
#include "scan/survey.h"
#include "scan/surveycontrol.h"
#include "sys/drives.h"
#include "sys/localeformats.h"
#include "sys/volumeusage.h"

#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <future>

namespace cli {

namespace {

// How often the waiting thread looks at Ctrl+C and redraws the progress line.
constexpr std::chrono::milliseconds WatchInterval{100};

// Set (to anything) by the tests only: the program stops itself just before
// the walk, once Ctrl+C is caught, so that a test can send SIGINT at a known
// point and resume it. It changes nothing else.
constexpr const char *PauseBeforeWalkVariable = "FOLVIK_TEST_PAUSE_BEFORE_WALK";

// Runs the survey on a worker thread; this thread forwards Ctrl+C as a stop
// request and draws the progress line until the walk ends.
scan::SurveyOutcome surveyWatched(const scan::SurveyArgs &args, ProgressLine &progress)
{
    InterruptCatcher interrupts;
    // The process has one thread here, so a SIGINT sent while it is stopped
    // is handled before raise() returns.
    if (qEnvironmentVariableIsSet(PauseBeforeWalkVariable))
        std::raise(SIGSTOP);

    scan::SurveyControl control;
    const auto forwardInterrupt = [&control] {
        if (InterruptCatcher::interrupted().load())
            control.requestStop();
    };
    scan::SurveyArgs watched = args;
    watched.control = &control;
    QElapsedTimer clock;
    clock.start();
    forwardInterrupt(); // a Ctrl+C that came before the walk stops it at its first entry
    auto running = std::async(std::launch::async, [&watched] { return scan::runSurvey(watched); });
    while (running.wait_for(WatchInterval) != std::future_status::ready) {
        forwardInterrupt();
        if (const auto posted = control.takeProgress())
            progress.show(posted->entries, double(clock.elapsed()) / 1000.0);
        control.requestProgress();
    }
    progress.clear();
    return running.get();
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

    const QByteArray hostRoot = sys::hostPath(args.drivePath).value_or(QByteArray());
    ProgressLine progress(args.drivePath[0], sys::usedInodes(hostRoot).value_or(0), ProgressLine::forStandardError());
    progress.show(0, 0); // at once: a walk can take a while before its first report
    const scan::SurveyOutcome outcome = surveyWatched(args, progress);
    switch (outcome.end) {
    case scan::SurveyEnd::Stopped:
        printError(QStringLiteral("interrupted."));
        return Interrupted;
    case scan::SurveyEnd::NoSuchDrive:
        printError(QStringLiteral("no drive %1 on this machine.").arg(QString::fromLatin1(args.drivePath.left(2))));
        return BadArguments;
    case scan::SurveyEnd::Finished:
        break;
    }
    return report(outcome.survey, output);
}

} // namespace cli
