// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the Verify command on one folder, as the window runs it, and prints
// its report: the benchmark to time against the bare walk (walkbase).
//
// Usage: folvik-verify-bench [--logic [--threads N]] DIR
//   DIR is shown to the program as drive V:. By default the whole window is
//   built and shown offscreen and its Verify handler runs the survey on its
//   worker thread while the event loop goes on. Printed to stderr: the time
//   from the click to the report, and the longest gap between two turns of
//   the event loop from the click on. --logic runs the survey on the main
//   thread without a window, with N workers (by default as many as the
//   window uses).
#include "report/rankedreport.h"
#include "report/reporttexts.h"
#include "scan/scantree.h"
#include "survey/survey.h"
#include "sys/drives.h"
#include "sys/machine.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void print(const QString &text)
{
    std::printf("%s\n", qPrintable(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" | "))));
}

// Prints the report and ends the event loop.
class PrintingDialogs : public sys::Dialogs
{
public:
    QElapsedTimer sinceClick;
    qint64 reportAfterMs = 0;

    sys::Answer message(sys::MessageKind, const QString &text, sys::Buttons) override
    {
        reportAfterMs = sinceClick.elapsed();
        print(text);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return sys::Answer::Ok;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return std::nullopt; }
};

class NoShell : public sys::Shell
{
public:
    void open(const QByteArray &, const QByteArray &) override { }
};

// The longest time between two turns of the event loop, seen by a timer
// that asks for a turn every 5 ms, and when it ended.
class LoopGapMeter
{
public:
    void start()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_sinceLastTurn.restart();
            if (gap > m_longestMs) {
                m_longestMs = gap;
                m_longestEndedAtMs = m_sinceStart.elapsed();
            }
        });
        m_sinceStart.start();
        m_sinceLastTurn.start();
        m_timer.start();
    }
    qint64 longestMs() const { return m_longestMs; }
    qint64 longestEndedAtMs() const { return m_longestEndedAtMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceLastTurn;
    qint64 m_longestMs = 0;
    qint64 m_longestEndedAtMs = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    const bool logicOnly = argc >= 3 && std::strcmp(argv[1], "--logic") == 0;
    const bool threadsGiven = logicOnly && argc == 5 && std::strcmp(argv[2], "--threads") == 0;
    const int threads = threadsGiven ? std::atoi(argv[3]) : scan::defaultWalkThreads();
    if ((argc != 2 && !logicOnly) || (logicOnly && argc != 3 && !threadsGiven) || threads < 1) {
        std::fprintf(stderr, "usage: %s [--logic [--threads N]] DIR\n", argv[0]);
        return 2;
    }
    const QByteArray folder = QByteArray(argv[argc - 1]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    char resolved[PATH_MAX];
    if (!realpath(folder.constData(), resolved) || chdir(resolved) != 0) {
        std::perror(folder.constData());
        return 1;
    }
    sys::Machine machine = sys::thisMachine();
    machine.shownFolders = {sys::Drive{'V', sys::DriveKind::Fixed, QByteArray(resolved), {}, {}, {}}};
    const sys::DriveTable drives(machine.shownFolders);

    if (logicOnly) {
        survey::SurveyArgs args{"V:\\", drives.drives(), machine.formats, sys::localUtcOffset, nullptr};
        args.walkThreads = threads;
        const auto outcome = survey::runSurvey(args);
        print(report::resultMessage(report::rankSurvey(outcome.survey)));
        return 0;
    }
    PrintingDialogs dialogs;
    NoShell shell;
    TForm1 window(FormServices{&dialogs, &shell, [] { return 32; }, {}, machine, drives});
    // Shown first, as a user sees it before clicking; the gaps count from the click.
    window.show();
    LoopGapMeter gaps;
    QTimer::singleShot(0, &window, [&] {
        gaps.start();
        dialogs.sinceClick.start();
        window.BBVerifClick();
    });
    application.exec();
    std::fprintf(stderr, "report %lld ms after the click\n", static_cast<long long>(dialogs.reportAfterMs));
    std::fprintf(stderr, "longest gap between event-loop turns: %lld ms, ending %lld ms after the click\n",
                 static_cast<long long>(gaps.longestMs()), static_cast<long long>(gaps.longestEndedAtMs()));
    return 0;
}
