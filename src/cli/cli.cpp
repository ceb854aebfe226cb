// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "cli/arguments.h"
#include "cli/datescommand.h"
#include "cli/exitstatus.h"
#include "cli/output.h"
#include "cli/testdrive.h"
#include "cli/verifycommand.h"
#include "sys/errors.h"

#include <QCoreApplication>

#include <exception>

namespace cli {

namespace {

int runRequest(const Request &request)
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
        return printDates(request.operands);
    case Action::Verify:
        return verify(request.operands.isEmpty() ? std::nullopt : std::optional(request.operands.first()),
                      request.output);
    }
    return BadArguments;
}

int runCatching(const Request &request)
{
    try {
        return runRequest(request);
    } catch (const sys::PlatformError &failure) {
        printError(failure.text() + u'.');
        return BadArguments;
    } catch (const std::exception &failure) {
        // A platform failure (an unreadable drive root, say): its own text, as the window shows it.
        printError(QString::fromLocal8Bit(failure.what()));
        return BadArguments;
    }
}

} // namespace

int run(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("folvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FOLVIK_VERSION));

    if (const auto problem = addTestDrive()) {
        printError(*problem);
        return BadArguments;
    }
    const auto parsed = parseArguments(argc, argv);
    if (const auto *error = std::get_if<ArgumentError>(&parsed)) {
        printError(error->message);
        return BadArguments;
    }
    return closeStandardOutput(runCatching(std::get<Request>(parsed)));
}

} // namespace cli
