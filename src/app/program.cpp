// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include "app/Unit1.h"
#include "app/tooltipstyle.h"
#include "app/windowstart.h"
#include "cli/exitstatus.h"
#include "cli/output.h"
#include "cli/startmode.h"

#include <QApplication>

namespace app {

int runProgram(int argc, char *argv[], const cli::RunSeams &seams)
{
    const auto start = cli::startOf(argc, argv);
    const auto *window = std::get_if<cli::WindowStart>(&start);
    if (!window)
        return cli::run(argc, argv, seams); // no window, no display needed
    if (const auto problem = cli::enterStartFolder(window->operands)) {
        cli::printError(*problem);
        return cli::BadArguments;
    }
    QtArguments qtArguments(argv[0], window->qtArguments);
    NoDisplayGuard noDisplay;
    QApplication application(qtArguments.count(), qtArguments.values());
    noDisplay.release();
    QApplication::setDesktopFileName(QStringLiteral("org.folvik.Folvik"));
    installHintTiming();
    TForm1 Form1;
    Form1.show();
    return application.exec();
}

} // namespace app
