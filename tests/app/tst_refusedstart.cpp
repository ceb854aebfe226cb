// SPDX-License-Identifier: GPL-3.0-or-later
// `folvik FOLDER` with a folder the window cannot show: one line on standard
// error and exit status 2, and, when standard error is not a terminal (a
// file manager started the program, and nobody reads it), the failure box
// too, on the display named. The program runs in a child process (this
// executable again, as the program) whose application closes each message
// box it shows and writes what the box said on standard output.
#include "app/program.h"
#include "sys/gui/qtdialogs.h"
#include "sys/machine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *AsProgram = "--as-program";
bool closesBoxes = false; // in the child: the program's own application

// Runs when the program makes its application: from its first turn of the
// event loop on, each message box it shows is read out and answered.
void closeBoxesAsTheyShow()
{
    if (!closesBoxes)
        return;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            auto *look = new QTimer(qApp);
            QObject::connect(look, &QTimer::timeout, [] {
                for (QWidget *window : QApplication::topLevelWidgets()) {
                    auto *box = qobject_cast<QMessageBox *>(window);
                    if (!box || !box->isVisible() || box->buttons().isEmpty())
                        continue;
                    std::printf("box\t%d\t%s\t%s\n", int(box->icon()), qPrintable(box->windowTitle()),
                                qPrintable(box->text()));
                    std::fflush(stdout);
                    box->buttons().first()->click();
                }
            });
            look->start(20);
        },
        Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(closeBoxesAsTheyShow)

enum class StandardError { Pipe, Terminal };
enum class DisplayNamed { Offscreen, None };

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err; // from the pipe or the terminal
};

Outcome runRefusedStart(const QStringList &arguments, StandardError standardError, DisplayNamed display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display == DisplayNamed::Offscreen)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    int terminal = -1;
    int childSide = -1;
    if (standardError == StandardError::Terminal && openpty(&terminal, &childSide, nullptr, nullptr, nullptr) != 0)
        return {};
    QProcess process;
    process.setProcessEnvironment(environment);
    if (childSide >= 0)
        process.setChildProcessModifier([childSide] { dup2(childSide, STDERR_FILENO); });
    process.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(AsProgram)} + arguments);
    Outcome outcome;
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        outcome.status = process.exitCode();
    else
        process.kill(); // a box nobody closed
    process.waitForFinished();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    if (terminal >= 0) {
        ::close(childSide);
        QByteArray shown(4096, '\0');
        const ssize_t length = read(terminal, shown.data(), size_t(shown.size()));
        ::close(terminal);
        outcome.err = shown.left(length > 0 ? length : 0).replace("\r\n", "\n");
    }
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(StandardError)
Q_DECLARE_METATYPE(DisplayNamed)

class TestRefusedStart : public QObject
{
    Q_OBJECT

private slots:
    void refusedFolderIsSaidOnceAndBoxedWhenNobodyReadsTheLine_data();
    void refusedFolderIsSaidOnceAndBoxedWhenNobodyReadsTheLine();
};

void TestRefusedStart::refusedFolderIsSaidOnceAndBoxedWhenNobodyReadsTheLine_data()
{
    QTest::addColumn<StandardError>("standardError");
    QTest::addColumn<DisplayNamed>("display");
    QTest::addColumn<bool>("boxShown");
    QTest::newRow("started by a file manager: line and box") << StandardError::Pipe << DisplayNamed::Offscreen << true;
    QTest::newRow("started from a terminal: the line only")
        << StandardError::Terminal << DisplayNamed::Offscreen << false;
    QTest::newRow("no display to show a box on: the line only") << StandardError::Pipe << DisplayNamed::None << false;
}

void TestRefusedStart::refusedFolderIsSaidOnceAndBoxedWhenNobodyReadsTheLine()
{
    QFETCH(StandardError, standardError);
    QFETCH(DisplayNamed, display);
    QFETCH(bool, boxShown);
    QTemporaryDir base;
    const QString missing = base.path() + QStringLiteral("/missing");
    const QString line = missing + QStringLiteral(": No such file or directory.");

    const Outcome outcome = runRefusedStart({missing}, standardError, display);

    QCOMPARE(outcome.status, 2);
    // Said once, first; Qt may add its own warnings of the platform after it.
    const QString said = QString::fromLocal8Bit(outcome.err);
    QCOMPARE(said.section(u'\n', 0, 0), QStringLiteral("folvik: ") + line);
    QCOMPARE(said.count(line), 1);
    const QString expectedBoxes = boxShown
        ? QStringLiteral("box\t%1\t%2\t%3\n")
              .arg(int(QMessageBox::Critical))
              .arg(sys::gui::applicationTitle(QCoreApplication::applicationFilePath()), line)
        : QString();
    QCOMPARE(QString::fromLocal8Bit(outcome.out), expectedBoxes);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], AsProgram) == 0) {
        closesBoxes = true;
        argv[1] = argv[0];
        return app::runProgram(argc - 1, argv + 1, sys::thisMachine());
    }
    QApplication application(argc, argv);
    TestRefusedStart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_refusedstart.moc"
