// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Unit1.h"
#include "app/tooltipstyle.h"
#include "cli/cli.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (cli::hasAction(argc, argv))
        return cli::run(argc, argv); // no window, no display needed
    QApplication application(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("org.folvik.Folvik"));
    app::installHintTiming();
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
