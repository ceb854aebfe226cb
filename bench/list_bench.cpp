// SPDX-License-Identifier: GPL-3.0-or-later
// Shows one folder in the window's directory list and file list, as a user
// who opens it: the benchmark for large directories, timed against ls -1 -f.
//
// Usage: folvik-list-bench DIR          opens the window at DIR (as drive V:)
//                                       and runs until both lists are read
//        folvik-list-bench --gaps DIR   opens the window at DIR's parent (as
//                                       drive V:), then opens DIR from the
//                                       event loop as a click would, and
//                                       prints the longest time the event
//                                       loop was kept from running, and how
//                                       long after the opening both lists
//                                       showed DIR
#include "sys/drives.h"
#include "sys/machine.h"
#include "widgets/directorylistbox.h"
#include "widgets/filelistbox.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

struct Lists {
    widgets::DirectoryListBox *dirs;
    widgets::FileListBox *files;
    bool read() const { return !dirs->isReading() && !files->isReading(); }
};

Lists listsOf(const TForm1 &window)
{
    return {window.findChild<widgets::DirectoryListBox *>(QStringLiteral("DirectoryListBox1")),
            window.findChild<widgets::FileListBox *>(QStringLiteral("FileListBox1"))};
}

struct Timings {
    double longestGapMs = 0; // between two turns of the event loop
    double readMs = 0; // from the first step until both lists were read
};

// Runs the event loop until both lists are read.
Timings runUntilRead(const Lists &lists, const std::function<void()> &firstStep)
{
    QElapsedTimer sinceFirstStep;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    bool started = !firstStep;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (!started) {
            started = true;
            sinceFirstStep.start();
            firstStep();
        } else if (lists.read()) {
            QCoreApplication::quit();
        }
    });
    clock.start();
    tick.start();
    QCoreApplication::exec();
    return {double(longest) / 1e6, sinceFirstStep.isValid() ? double(sinceFirstStep.nsecsElapsed()) / 1e6 : 0};
}

} // namespace

int main(int argc, char *argv[])
{
    const bool gaps = argc == 3 && std::strcmp(argv[1], "--gaps") == 0;
    if (argc != 2 && !gaps) {
        std::fprintf(stderr, "usage: %s [--gaps] DIR\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    char resolved[PATH_MAX];
    if (!realpath(argv[argc - 1], resolved)) {
        std::perror(argv[argc - 1]);
        return 1;
    }
    QByteArray root(resolved);
    QByteArray opened; // the folder opened from the event loop, relative to the drive root
    if (gaps) {
        const qsizetype slash = root.lastIndexOf('/');
        opened = root.mid(slash + 1);
        root = slash == 0 ? QByteArray("/") : root.left(slash);
    }
    if (chdir(root.constData()) != 0) {
        std::perror(root.constData());
        return 1;
    }
    sys::Machine machine = sys::thisMachine();
    machine.shownFolders = {sys::Drive{'V', sys::DriveKind::Fixed, root, {}, {}}};
    FormServices services;
    services.machine = machine;
    services.drives = sys::DriveTable(machine.shownFolders);
    TForm1 window(services);
    window.show();
    const Lists lists = listsOf(window);
    std::function<void()> open;
    if (gaps)
        open = [&] { lists.dirs->setDirectory("V:\\" + opened); };
    const Timings timings = runUntilRead(lists, open);
    std::printf("%lld files listed, %lld directory lines\n", static_cast<long long>(lists.files->count()),
                static_cast<long long>(lists.dirs->count()));
    if (gaps) {
        std::printf("longest event-loop gap: %.1f ms\n", timings.longestGapMs);
        std::printf("both lists read %.1f ms after the folder was opened\n", timings.readMs);
    }
    return 0;
}
