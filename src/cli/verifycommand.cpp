// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/verifycommand.h"

#include "cli/helperprocess.h"
#include "cli/interrupt.h"
#include "cli/operandpaths.h"
#include "cli/output.h"
#include "cli/progressline.h"
#include "cli/surveyjson.h"
#include "cli/surveyprocess.h"
#include "report/rankedreport.h"
#include "report/reporttexts.h"
#include "survey/survey.h"
#include "sys/drives.h"
#include "sys/errortext.h"
#include "sys/localeformats.h"

#include <QDataStream>
#include <QIODevice>

#include <exception>

namespace cli {

namespace {

// What the helper process answers: the root of the drive to verify, why the
// operand names none, or the platform's failure met on the way; each as its
// value (the program words it).
enum class VerifyAnswer : quint8 { Root, Refused, Failed };

QByteArray verifyAnswer(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                        const std::optional<QByteArray> &driveOrPath)
{
    QByteArray answer;
    QDataStream out(&answer, QIODevice::WriteOnly);
    try {
        const auto drive = driveToVerify(drives, boundary, driveOrPath);
        if (const auto *refusal = std::get_if<Refusal>(&drive))
            out << quint8(VerifyAnswer::Refused) << *refusal;
        else
            out << quint8(VerifyAnswer::Root) << std::get<QByteArray>(drive);
    } catch (...) {
        out << quint8(VerifyAnswer::Failed) << sys::failureOf(std::current_exception());
    }
    putLettersNotice(out, drives.lettersProblem());
    return answer;
}

// The root of the drive to verify, resolved in a helper process; the exit
// status when there is none.
std::variant<QByteArray, ExitStatus> resolvedDrive(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                                   const std::optional<QByteArray> &driveOrPath)
{
    const HelperAnswer answer =
        askInHelperProcess([&drives, &boundary, &driveOrPath] { return verifyAnswer(drives, boundary, driveOrPath); });
    if (std::holds_alternative<HelperInterrupted>(answer))
        return Interrupted;
    if (const auto *lost = std::get_if<HelperLost>(&answer)) {
        printError(QStringLiteral("DRIVE-OR-PATH could not be resolved: %1.").arg(lost->reason));
        return SurveyFailed;
    }
    QDataStream in(std::get<QByteArray>(answer));
    quint8 kind = 0;
    QByteArray root;
    Refusal refusal;
    sys::Failure failure;
    in >> kind;
    switch (VerifyAnswer(kind)) {
    case VerifyAnswer::Root:
        in >> root;
        break;
    case VerifyAnswer::Refused:
        in >> refusal;
        break;
    case VerifyAnswer::Failed:
        in >> failure;
        break;
    }
    sayLettersNotice(in);
    switch (VerifyAnswer(kind)) {
    case VerifyAnswer::Root:
        return root;
    case VerifyAnswer::Refused:
        printError(refusalText(refusal));
        return BadArguments;
    case VerifyAnswer::Failed:
        break;
    }
    printError(sys::failureText(failure)); // as a failure of the program itself is worded
    return BadArguments;
}

ExitStatus report(const survey::Survey &survey, VerifyOutput output)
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

ExitStatus interrupted()
{
    printError(QStringLiteral("interrupted."));
    return Interrupted;
}

ExitStatus conclude(const survey::SurveyOutcome &outcome, const QByteArray &drivePath, VerifyOutput output)
{
    switch (outcome.end) {
    case survey::SurveyEnd::Stopped:
        return interrupted();
    case survey::SurveyEnd::NoSuchDrive:
        printError(sys::noSuchDriveText(drivePath[0]));
        return BadArguments;
    case survey::SurveyEnd::Finished:
        break;
    }
    return report(outcome.survey, output);
}

} // namespace

ExitStatus verify(const sys::DriveTable &drives, const std::optional<QByteArray> &driveOrPath, VerifyOutput output,
                  const sys::DateFormats &formats, const sys::VolumeBoundary &boundary,
                  const BeforeSurvey &beforeSurvey)
{
    // Caught from the start: the operand is resolved in a helper process and
    // the drive walked in the survey's, both stopped by Ctrl+C.
    InterruptCatcher interrupts;
    const auto drive = resolvedDrive(drives, boundary, driveOrPath);
    if (const auto *status = std::get_if<ExitStatus>(&drive))
        return *status == Interrupted ? interrupted() : *status;
    survey::SurveyArgs args;
    args.drivePath = std::get<QByteArray>(drive);
    args.formats = formats; // the drive table is read in the survey's process

    if (beforeSurvey)
        beforeSurvey();
    // The estimate comes from the survey's process: it asks the volume.
    ProgressLine progress(args.drivePath[0], 0, ProgressLine::forStandardError());
    const SurveyProcessResult result = surveyInOwnProcess(drives, args, progress);
    progress.clear();
    if (InterruptCatcher::interrupted().load())
        return interrupted(); // never a result that came after Ctrl+C
    if (const auto *outcome = std::get_if<survey::SurveyOutcome>(&result))
        return conclude(*outcome, args.drivePath, output);
    if (const auto *failure = std::get_if<survey::SurveyFailure>(&result)) {
        printError(sys::failureText(failure->failure)); // as if the survey had thrown here
        return BadArguments;
    }
    if (const auto *lost = std::get_if<SurveyLost>(&result)) {
        printError(QStringLiteral("the survey ended without a result: %1.").arg(lost->reason));
        return SurveyFailed;
    }
    return interrupted(); // and the survey's process left behind
}

} // namespace cli
