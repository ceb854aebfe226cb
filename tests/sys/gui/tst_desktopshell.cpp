// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop opener hands the path to xdg-open as one argument, byte for
// byte, without a command interpreter, and starts it in the folder given:
// a stand-in xdg-open records what it got and where it started.
#include "sys/gui/desktopshell.h"
#include "sys/gui/qtdialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDesktopShell : public QObject
{
    Q_OBJECT

private slots:
    void pathArrivesAsOneArgument_data();
    void pathArrivesAsOneArgument();
    void applicationTitle();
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
    QVERIFY(shell.open(path, workingDirectory));
    qputenv("PATH", oldPath);
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(recorded.readAll(), workingDirectory + "|1|" + path);
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
}

void TestDesktopShell::applicationTitle()
{
    QCOMPARE(sys::gui::applicationTitle(QStringLiteral("/usr/bin/FOLVIK.exe")), QStringLiteral("Folvik"));
    QCOMPARE(sys::gui::applicationTitle(QStringLiteral("/usr/bin/folvik")), QStringLiteral("folvik"));
}

QTEST_GUILESS_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
