// Shows one folder in the window's directory list and file list, as a user
// who opens it: the benchmark for large directories, timed against ls -1.
//
// Usage: folvik-list-bench DIR     (DIR is shown to the program as drive V:)
#include "app/Unit1.h"
#include "sys/drives.h"
#include "widgets/filelistbox.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    char resolved[PATH_MAX];
    if (!realpath(argv[1], resolved) || chdir(resolved) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    sys::setDrives({sys::Drive{'V', sys::DriveKind::Fixed, QByteArray(resolved), {}, {}}});
    TForm1 window;
    window.show();
    QCoreApplication::processEvents();
    const auto *files = window.findChild<widgets::FileListBox *>(QStringLiteral("FileListBox1"));
    std::printf("%lld files listed\n", static_cast<long long>(files->count()));
    return 0;
}
