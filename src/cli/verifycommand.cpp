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
#include "scan/survey.h"
#include "sys/errortext.h"
#include "sys/localeformats.h"

#include <QDataStream>
#include <QIODevice>

#include <exception>

namespace cli {

namespace {

// The drive to verify, as the helper process sends it.
QByteArray verifyAnswer(const std::optional<QByteArray> &driveOrPath)
{
    QByteArray answer;
    QDataStream out(&answer, QIODevice::WriteOnly);
    std::variant<QByteArray, Refusal> drive;
    try {
        drive = driveToVerify(driveOrPath);
    } catch (const std::exception &failure) {
        drive = Refusal{QString::fromLocal8Bit(failure.what())};
    }
    if (const auto *refusal = std::get_if<Refusal>(&drive))
        out << false << refusal->message;
    else
        out << true << std::get<QByteArray>(drive);
    return answer;
}

// The root of the drive to verify, resolved in a helper process; the exit
// status when there is none.
std::variant<QByteArray, ExitStatus> resolvedDrive(const std::optional<QByteArray> &driveOrPath)
{
    const HelperAnswer answer = askInHelperProcess([&driveOrPath] { return verifyAnswer(driveOrPath); });
    if (std::holds_alternative<HelperInterrupted>(answer))
        return Interrupted;
    if (const auto *lost = std::get_if<HelperLost>(&answer)) {
        printError(QStringLiteral("DRIVE-OR-PATH could not be resolved: %1.").arg(lost->reason));
        return SurveyFailed;
    }
    QDataStream in(std::get<QByteArray>(answer));
    bool found = false;
    in >> found;
    if (found) {
        QByteArray root;
        in >> root;
        return root;
    }
    QString refusal;
    in >> refusal;
    printError(refusal);
    return BadArguments;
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

ExitStatus interrupted()
{
    printError(QStringLiteral("interrupted."));
    return Interrupted;
}

ExitStatus conclude(const scan::SurveyOutcome &outcome, const QByteArray &drivePath, VerifyOutput output)
{
    switch (outcome.end) {
    case scan::SurveyEnd::Stopped:
        return interrupted();
    case scan::SurveyEnd::NoSuchDrive:
        printError(sys::noSuchDriveText(QString::fromLatin1(drivePath.left(2))));
        return BadArguments;
    case scan::SurveyEnd::Finished:
        break;
    }
    return report(outcome.survey, output);
}

} // namespace

ExitStatus verify(const std::optional<QByteArray> &driveOrPath, VerifyOutput output, const sys::DateFormats &formats,
                  const BeforeSurvey &beforeSurvey)
{
    // Caught from the start: the operand is resolved in a helper process and
    // the drive walked in the survey's, both stopped by Ctrl+C.
    InterruptCatcher interrupts;
    const auto drive = resolvedDrive(driveOrPath);
    if (const auto *status = std::get_if<ExitStatus>(&drive))
        return *status == Interrupted ? interrupted() : *status;
    scan::SurveyArgs args;
    args.drivePath = std::get<QByteArray>(drive);
    args.formats = formats; // the drive table is read in the survey's process

    if (beforeSurvey)
        beforeSurvey();
    // The estimate comes from the survey's process: it asks the volume.
    ProgressLine progress(args.drivePath[0], 0, ProgressLine::forStandardError());
    const SurveyProcessResult result = surveyInOwnProcess(args, progress);
    progress.clear();
    if (InterruptCatcher::interrupted().load())
        return interrupted(); // never a result that came after Ctrl+C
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
    return interrupted(); // and the survey's process left behind
}

} // namespace cli
