// Runs the Verify command on one folder, as the window runs it, and prints
// its report: the benchmark to time against the bare walk (walkbase).
//
// Usage: folvik-verify-bench [--logic] DIR
//   DIR is shown to the program as drive V:. By default the whole window is
//   built offscreen and its Verify handler runs (with its status line and
//   event processing); --logic runs the walk and count without a window.
#include "app/Unit1.h"
#include "scan/lastscan.h"
#include "sys/drives.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

class PrintingDialogs : public sys::Dialogs
{
public:
    sys::Answer message(sys::MessageKind, const QString &text, sys::Buttons) override
    {
        std::printf("%s\n", qPrintable(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" | "))));
        return sys::Answer::Ok;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return std::nullopt; }
};

class NoShell : public sys::Shell
{
public:
    bool open(const QByteArray &) override { return false; }
};

class QuietObserver : public scan::WalkObserver
{
public:
    void walkStarted() override { }
    void walkEnded() override { }
    void showProgress(const QString &) override { }
    void clearProgress() override { }
    bool stopRequested() const override { return false; }
};

} // namespace

int main(int argc, char *argv[])
{
    const bool logicOnly = argc == 3 && std::strcmp(argv[1], "--logic") == 0;
    if (argc != 2 && !logicOnly) {
        std::fprintf(stderr, "usage: %s [--logic] DIR\n", argv[0]);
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
    sys::setDrives({sys::Drive{'V', sys::DriveKind::Fixed, QByteArray(resolved), {}, {}}});

    PrintingDialogs dialogs;
    if (logicOnly) {
        QuietObserver observer;
        scan::verifyDrive("V:\\", dialogs, observer);
        return 0;
    }
    NoShell shell;
    TForm1 window(FormServices{&dialogs, &shell, [] { return 32; }});
    window.BBVerifClick();
    return 0;
}
