// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "cli/arguments.h"
#include "cli/datescommand.h"
#include "cli/drivescommand.h"
#include "cli/exitstatus.h"
#include "cli/output.h"
#include "cli/verifycommand.h"
#include "sys/errortext.h"

#include <QCoreApplication>

#include <exception>

namespace cli {

namespace {

// Carries one command line from its arguments to its exit status. run parses them into a Request,
// runCatching executes it through runRequest and turns an exception into a line on standard error
// with BadArguments, and the resulting status passes through closeStandardOutput before it is
// returned. The help and version actions only print text, while the other three hand over to a
// command and return its status.
int runRequest(const Request &request, const sys::Machine &machine, const sys::DriveTable &drives,
               const sys::VolumeBoundary &boundary, const RunSeams &seams)
{
    switch (request.action) {
    case Action::Help:
        printText(helpText());
        return Success;
    case Action::HelpAll:
        printText(helpText(HelpScope::WithQtOptions));
        return Success;
    case Action::Version:
        printText(versionText());
        return Success;
    case Action::Dates:
        return printDates(drives, request.operands, request.output, machine.formats, boundary);
    case Action::Drives:
        return printDrives(drives, request.output);
    case Action::Verify:
        // Only the first operand is handed on, and the empty test guards first(), which needs a
        // list with at least one element.
        return verify(drives, request.operands.isEmpty() ? std::nullopt : std::optional(request.operands.first()),
                      request.output, machine.formats, boundary, seams.beforeSurvey);
    }
    // Reached only if the action holds a value outside the enumerators, since each case above
    // returns.
    return BadArguments;
}

int runCatching(const Request &request, const sys::Machine &machine, const sys::DriveTable &drives,
                const sys::VolumeBoundary &boundary, const RunSeams &seams)
{
    // Handlers are tried in order, so a PlatformError gets its own wording even if it is also a
    // std::exception.
    try {
        return runRequest(request, machine, drives, boundary, seams);
    } catch (const sys::PlatformError &failure) {
        // A platform failure (an unreadable drive root, say): in the words the window's failure box uses.
        printError(sys::failureText(failure));
        return BadArguments;
    } catch (const std::exception &failure) {
        // Any other failure (no memory, say): its own text.
        printError(QString::fromLocal8Bit(failure.what()));
        return BadArguments;
    }
}

} // namespace

int run(int argc, char *argv[], const sys::Machine &machine, const sys::DriveTable &drives,
        const sys::VolumeBoundary &boundary, const RunSeams &seams)
{
    // Constructed before parseArguments, which reads the running application's arguments.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("folvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FOLVIK_VERSION));

    const auto parsed = parseArguments(argc, argv);
    // Returning here guarantees that the std::get below finds a Request.
    if (const auto *error = std::get_if<ArgumentError>(&parsed)) {
        printError(error->message);
        return BadArguments;
    }
    return closeStandardOutput(runCatching(std::get<Request>(parsed), machine, drives, boundary, seams));
}

} // namespace cli
