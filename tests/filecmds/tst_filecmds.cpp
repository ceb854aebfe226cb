// Execute, Delete and Rename with scripted dialogs and a recording opener.
#include "filecmds/filecmds.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/tempdrive.h"
#include "sys/displayname.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using filecmds::ListChange;
using testsupport::FakeDialogs;
using testsupport::FakeShell;
using testsupport::TempDrive;

using testsupport::contentOf;
using testsupport::exists;

class TestFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void rename_data();
    void rename();
    void renameOntoTakenNameKeepsBothFiles();
    void renameCancelledChangesNothing();
    void renameWithNothingSelected();
    void deleteAsksFirstWhenConfirmationIsOn();
    void deleteCancelledChangesNothing();
    void deleteWithoutConfirmation();
    void deleteOfVanishedFileStillReadsListAgain();
    void executeHandsTheOpenerTheHostPathUnchanged_data();
    void executeHandsTheOpenerTheHostPathUnchanged();
    void executeWithNothingSelectedStartsNothing();
    void pathSplitting_data();
    void pathSplitting();
};

void TestFileCommands::rename_data()
{
    QTest::addColumn<QByteArray>("oldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("newName"); // empty: nothing renamed

    QTest::newRow("a name without dot keeps .txt") << QByteArray("old.txt") << "new" << QByteArray("new.txt");
    QTest::newRow("an entered extension replaces it") << QByteArray("old.txt") << "new.doc" << QByteArray("new.doc");
    QTest::newRow("a trailing dot gives none") << QByteArray("old.txt") << "new." << QByteArray("new.");
    QTest::newRow("no extension stays none") << QByteArray("README") << "NOTES" << QByteArray("NOTES");
    QTest::newRow("an empty name renames nothing") << QByteArray("old.txt") << "" << QByteArray();
    QTest::newRow("blanks rename nothing") << QByteArray("old.txt") << "   " << QByteArray();
    QTest::newRow("old name that is not UTF-8") << QByteArray("\xe9t\xe9.txt") << "summer" << QByteArray("summer.txt");
    QTest::newRow("new name with accents")
        << QByteArray("a.txt") << QString::fromUtf8("été") << QByteArray("\xc3\xa9t\xc3\xa9.txt");
}

void TestFileCommands::rename()
{
    QFETCH(QByteArray, oldName);
    QFETCH(QString, typed);
    QFETCH(QByteArray, newName);
    TempDrive drive;
    drive.makeFile(oldName, "content");
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(typed);

    QCOMPARE(filecmds::renameFile(drive.path(oldName), dialogs), ListChange::ReadAgain);
    QCOMPARE(dialogs.inputs.size(), 1);
    QCOMPARE(dialogs.inputs[0].caption, QStringLiteral("New name of ") + sys::displayName(oldName));
    QCOMPARE(dialogs.inputs[0].prompt, QStringLiteral("Verify (name[.ext]) and confirm"));
    QCOMPARE(dialogs.inputs[0].text, QString());
    if (newName.isEmpty()) {
        QCOMPARE(contentOf(drive.host(oldName)), QByteArray("content"));
    } else {
        QVERIFY(!exists(drive.host(oldName)));
        QCOMPARE(contentOf(drive.host(newName)), QByteArray("content"));
    }
}

void TestFileCommands::renameOntoTakenNameKeepsBothFiles()
{
    TempDrive drive;
    drive.makeFile("a.txt", "first");
    drive.makeFile("b.txt", "second");
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(QStringLiteral("b"));
    QCOMPARE(filecmds::renameFile(drive.path("a.txt"), dialogs), ListChange::ReadAgain);
    QCOMPARE(contentOf(drive.host("a.txt")), QByteArray("first"));
    QCOMPARE(contentOf(drive.host("b.txt")), QByteArray("second"));
}

void TestFileCommands::renameCancelledChangesNothing()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs; // no answer: cancelled
    QCOMPARE(filecmds::renameFile(drive.path("a.txt"), dialogs), ListChange::None);
    QVERIFY(exists(drive.host("a.txt")));
}

void TestFileCommands::renameWithNothingSelected()
{
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(QStringLiteral("x"));
    QCOMPARE(filecmds::renameFile(QByteArray(), dialogs), ListChange::ReadAgain);
    QCOMPARE(dialogs.inputs[0].caption, QStringLiteral("New name of "));
}

void TestFileCommands::deleteAsksFirstWhenConfirmationIsOn()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs;
    dialogs.answers.enqueue(sys::Answer::Ok);
    QCOMPARE(filecmds::deleteFile(drive.path("a.txt"), filecmds::Confirm::Yes, dialogs), ListChange::ReadAgain);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, sys::MessageKind::Confirmation);
    QCOMPARE(dialogs.messages[0].buttons, sys::Buttons::OkCancel);
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("Do you really want to delete : T:\\a.txt"));
    QVERIFY(!exists(drive.host("a.txt")));
}

void TestFileCommands::deleteCancelledChangesNothing()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs;
    dialogs.answers.enqueue(sys::Answer::Cancel);
    QCOMPARE(filecmds::deleteFile(drive.path("a.txt"), filecmds::Confirm::Yes, dialogs), ListChange::None);
    QVERIFY(exists(drive.host("a.txt")));
}

void TestFileCommands::deleteWithoutConfirmation()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs;
    QCOMPARE(filecmds::deleteFile(drive.path("a.txt"), filecmds::Confirm::No, dialogs), ListChange::ReadAgain);
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(!exists(drive.host("a.txt")));
}

void TestFileCommands::deleteOfVanishedFileStillReadsListAgain()
{
    TempDrive drive;
    FakeDialogs dialogs;
    QCOMPARE(filecmds::deleteFile(drive.path("gone.txt"), filecmds::Confirm::No, dialogs), ListChange::ReadAgain);
    QVERIFY(dialogs.messages.isEmpty());
}

// Execute turns the drive path into the host path and hands it to the opener
// byte for byte, shell syntax and all: the name is never edited or quoted on
// the way. That the opener then starts no command interpreter is shown by the
// desktop opener's own test, with a stand-in xdg-open.
void TestFileCommands::executeHandsTheOpenerTheHostPathUnchanged_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("spaces") << QByteArray("my file.txt");
    QTest::newRow("quotes") << QByteArray("it's \"quoted\".txt");
    QTest::newRow("semicolon kept") << QByteArray("a;rm -rf x.txt");
    QTest::newRow("command substitution kept") << QByteArray("$(touch pwned).txt");
    QTest::newRow("hash") << QByteArray("#notes.txt");
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe.txt");
}

void TestFileCommands::executeHandsTheOpenerTheHostPathUnchanged()
{
    QFETCH(QByteArray, name);
    TempDrive drive;
    drive.makeFile(name);
    FakeShell shell;
    filecmds::RunFile(drive.path(name), shell);
    QCOMPARE(shell.opened, QList<QByteArray>{drive.host(name)});
}

void TestFileCommands::executeWithNothingSelectedStartsNothing()
{
    FakeShell shell;
    filecmds::RunFile(QByteArray(), shell);
    QVERIFY(shell.opened.isEmpty());
}

void TestFileCommands::pathSplitting_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("extension");

    QTest::newRow("file with extension") << QByteArray("C:\\a\\b.txt") << QByteArray("b.txt") << QByteArray("C:\\a\\")
                                         << QByteArray(".txt");
    QTest::newRow("dot in a directory name")
        << QByteArray("C:\\a.d\\b") << QByteArray("b") << QByteArray("C:\\a.d\\") << QByteArray();
    QTest::newRow("two dots") << QByteArray("C:\\x.tar.gz") << QByteArray("x.tar.gz") << QByteArray("C:\\")
                              << QByteArray(".gz");
    QTest::newRow("after a drive colon") << QByteArray("C:x.txt") << QByteArray("x.txt") << QByteArray("C:")
                                         << QByteArray(".txt");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

void TestFileCommands::pathSplitting()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, extension);
    QCOMPARE(filecmds::extractFileName(path), name);
    QCOMPARE(filecmds::extractFilePath(path), directory);
    QCOMPARE(filecmds::extractFileExt(path), extension);
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecmds.moc"
