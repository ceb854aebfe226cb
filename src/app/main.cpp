#include "app/Unit1.h"
#include "app/tooltipstyle.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("org.folvik.Folvik"));
    app::installHintTiming();
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
