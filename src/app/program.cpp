// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include "app/placereader.h"
#include "app/windowstart.h"
#include "cli/exitstatus.h"
#include "cli/lettersnotice.h"
#include "cli/output.h"
#include "cli/startmode.h"
#include "cli/startplace.h"
#include "sys/gui/qtdialogs.h"
#include "window/Unit1.h"
#include "window/tooltipstyle.h"

#include <QApplication>

#include <unistd.h>

namespace app {

namespace {

// A place the window cannot show is said in one line on standard error; a
// user who started the program from a file manager sees no standard error,
// so the failure box says it too when standard error is not a terminal and
// a display is there to show it.
int refuseStart(const QString &line, QtArguments &qtArguments)
{
    cli::printError(line);
    if (isatty(STDERR_FILENO) || !displayIsNamed())
        return cli::BadArguments;
    NoDisplayGuard noDisplay;
    QApplication application(qtArguments.count(), qtArguments.values());
    noDisplay.release();
    sys::gui::QtDialogs(nullptr, sys::gui::applicationTitle(QCoreApplication::applicationFilePath()))
        .message(sys::MessageKind::Failure, line, sys::Buttons::Ok);
    return cli::BadArguments;
}

} // namespace

int runProgram(int argc, char *argv[], const sys::Machine &machine, const cli::RunSeams &seams)
{
    cli::holdClosedStandardStreams();
    const sys::VolumeBoundary boundary(machine.answerTimeLimit); // every request to a volume crosses it
    sys::DriveTable drives(machine.shownFolders, boundary);
    drives.whenLettersAreForThisRun(cli::sayLettersAreForThisRun);
    const auto start = cli::startOf(argc, argv);
    const auto *window = std::get_if<cli::WindowStart>(&start);
    if (!window)
        return cli::run(argc, argv, machine, drives, boundary, seams); // no window, no display needed
    QtArguments qtArguments(argv[0], window->qtArguments);
    const auto place = cli::startPlaceOf(drives, boundary, window->operands);
    if (const auto *refusal = std::get_if<cli::StartRefusal>(&place))
        return refuseStart(refusal->message, qtArguments);
    NoDisplayGuard noDisplay;
    QApplication application(qtArguments.count(), qtArguments.values());
    noDisplay.release();
    QApplication::setDesktopFileName(QStringLiteral("org.folvik.Folvik"));
    window::installHintTiming();
    const cli::StartPlace &shown = std::get<cli::StartPlace>(place);
    FormServices services;
    services.machine = machine;
    services.drives = drives;
    services.boundary = boundary;
    services.placeOf = windowPlaceReader(drives, boundary);
    TForm1 Form1(services, WindowPlace{shown.folder, shown.file});
    Form1.show();
    return application.exec();
}

} // namespace app
