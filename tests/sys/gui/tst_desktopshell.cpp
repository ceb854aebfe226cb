// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop opener hands the path to xdg-open as one argument, byte for
// byte, without a command interpreter, and starts it in the folder given:
// a stand-in xdg-open records what it got and where it started. Stand-ins
// that fail as xdg-open fails show that a file no program opens is reported.
#include "sys/errortext.h"
#include "sys/gui/desktopshell.h"
#include "sys/gui/qtdialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <QTest>
#include <unistd.h>

#include <optional>

namespace {

// Puts a stand-in xdg-open with the script `body` into `bin` (none when
// `body` is empty), and makes `bin` the only folder searched for programs
// while it lives.
class StandInOpener
{
public:
    StandInOpener(const QTemporaryDir &bin, const QByteArray &body) : m_oldPath(qgetenv("PATH"))
    {
        if (!body.isEmpty()) {
            QFile opener(bin.filePath(QStringLiteral("xdg-open")));
            if (opener.open(QIODevice::WriteOnly))
                opener.write("#!/bin/sh\n" + body + '\n');
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin.path()));
    }
    ~StandInOpener() { qputenv("PATH", m_oldPath); }
    StandInOpener(const StandInOpener &) = delete;
    StandInOpener &operator=(const StandInOpener &) = delete;

private:
    QByteArray m_oldPath;
};

} // namespace

class TestDesktopShell : public QObject
{
    Q_OBJECT

private slots:
    void pathArrivesAsOneArgument_data();
    void pathArrivesAsOneArgument();
    void openerVerdictIsReported_data();
    void openerVerdictIsReported();
    void applicationTitle();
    void openerOutputGoesToAFileNotOurs();
};

void TestDesktopShell::pathArrivesAsOneArgument_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("spaces and quotes") << QByteArray("/tmp/my \"odd\" file's.txt");
    QTest::newRow("shell syntax") << QByteArray("/tmp/a;touch pwned $(touch pwned) `x` #.txt");
    QTest::newRow("not UTF-8") << QByteArray("/tmp/caf\xe9.txt");
}

void TestDesktopShell::pathArrivesAsOneArgument()
{
    QFETCH(QByteArray, path);
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("record"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s|%s|' \"$(pwd)\" \"$#\" > \"$RECORD.tmp\"; printf '%s' \"$1\" >> "
                 "\"$RECORD.tmp\"; mv \"$RECORD.tmp\" \"$RECORD\"\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    qputenv("RECORD", QFile::encodeName(record));

    QTemporaryDir shownFolder;
    const QByteArray workingDirectory = QFile::encodeName(shownFolder.path());
    sys::gui::DesktopShell shell;
    shell.open(path, workingDirectory);
    qputenv("PATH", oldPath);
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(recorded.readAll(), workingDirectory + "|1|" + path);
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
}

void TestDesktopShell::openerVerdictIsReported_data()
{
    QTest::addColumn<QByteArray>("script"); // the stand-in xdg-open; empty: none installed
    QTest::addColumn<int>("error"); // the Win32 code reported; 0: opened
    QTest::newRow("opened") << QByteArray("exit 0") << 0;
    QTest::newRow("a program found and still running") << QByteArray("exec /bin/sleep 5") << 0;
    QTest::newRow("no program for the file (exit 3)") << QByteArray("exit 3") << int(sys::win32::NoAssociation);
    QTest::newRow("the program failed (exit 4)") << QByteArray("exit 4") << int(sys::win32::NoAssociation);
    QTest::newRow("the file not found (exit 2)") << QByteArray("exit 2") << int(sys::win32::FileNotFound);
    QTest::newRow("no xdg-open installed") << QByteArray() << int(sys::win32::NoAssociation);
}

// An opener that ends with a failure says so, naming the file; one still
// running has found a program and is not waited for.
void TestDesktopShell::openerVerdictIsReported()
{
    QFETCH(QByteArray, script);
    QFETCH(int, error);
    QTemporaryDir bin;
    const QByteArray file = QFile::encodeName(bin.filePath(QStringLiteral("report.odt")));
    std::optional<sys::PlatformError> failure;
    QElapsedTimer clock;
    clock.start();
    {
        const StandInOpener opener(bin, script);
        try {
            sys::gui::DesktopShell().open(file, QFile::encodeName(bin.path()));
        } catch (const sys::PlatformError &refused) {
            failure = refused;
        }
    }
    QVERIFY2(clock.elapsed() < 4000, "the opener's program was waited for");
    QCOMPARE(failure ? failure->code() : 0, error);
    if (failure) {
        QCOMPARE(failure->operation(), sys::Operation::OpenWithApplication);
        QCOMPARE(failure->file().hostPath, file);
        QVERIFY(sys::failureText(*failure).startsWith(QStringLiteral("Impossible d'ouvrir ") + QString::fromUtf8(file)
                                                      + QStringLiteral(" : ")));
    }
}

// The opener's complaints (and what a program it starts writes) go to a
// file: never to this program's standard error, and never to a pipe.
void TestDesktopShell::openerOutputGoesToAFileNotOurs()
{
    QTemporaryDir bin;
    QTemporaryDir cache;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QTemporaryFile ourError;
    QVERIFY(ourError.open());
    const int savedError = dup(STDERR_FILENO);
    dup2(ourError.handle(), STDERR_FILENO);
    std::optional<sys::PlatformError> failure;
    {
        const StandInOpener opener(
            bin,
            "echo 'x-www-browser: not found' >&2; echo \"error output: $(/bin/readlink /proc/$$/fd/2)\" >&2; exit 3");
        try {
            sys::gui::DesktopShell().open("/nowhere/file.sh", QFile::encodeName(bin.path()));
        } catch (const sys::PlatformError &refused) {
            failure = refused;
        }
    }
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    const QString logPath = sys::gui::openerLogPath();
    qputenv("XDG_CACHE_HOME", oldCache);

    QVERIFY(failure);
    QCOMPARE(failure->code(), int(sys::win32::NoAssociation));
    QCOMPARE(ourError.readAll(), QByteArray());
    QFile log(logPath);
    QVERIFY(logPath.startsWith(cache.path()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    QVERIFY2(logged.startsWith("x-www-browser: not found\n"), logged.constData());
    QVERIFY2(logged.contains("error output: " + QFile::encodeName(logPath)), logged.constData());
}

void TestDesktopShell::applicationTitle()
{
    QCOMPARE(sys::gui::applicationTitle(QStringLiteral("/usr/bin/FOLVIK.exe")), QStringLiteral("Folvik"));
    QCOMPARE(sys::gui::applicationTitle(QStringLiteral("/usr/bin/folvik")), QStringLiteral("folvik"));
}

QTEST_GUILESS_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
