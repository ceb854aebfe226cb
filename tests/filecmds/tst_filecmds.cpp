// Execute, Delete and Rename with scripted dialogs and a recording opener.
#include "filecmds/filecmds.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/tempdrive.h"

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
    void executeHandsOverThePathAsOneArgument_data();
    void executeHandsOverThePathAsOneArgument();
    void executeWithNothingSelectedStartsNothing();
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
    QTest::newRow("a colon in the old name is part of it") << QByteArray("a:b.txt") << "new" << QByteArray("new.txt");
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

    QCOMPARE(filecmds::askAndRename(drive.path(oldName), dialogs), ListChange::ReadAgain);
    QCOMPARE(dialogs.inputs.size(), 1);
    QCOMPARE(dialogs.inputs[0].caption, QStringLiteral("New name of ") + QString::fromUtf8(oldName));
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
    QCOMPARE(filecmds::askAndRename(drive.path("a.txt"), dialogs), ListChange::ReadAgain);
    QCOMPARE(contentOf(drive.host("a.txt")), QByteArray("first"));
    QCOMPARE(contentOf(drive.host("b.txt")), QByteArray("second"));
}

void TestFileCommands::renameCancelledChangesNothing()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs; // no answer: cancelled
    QCOMPARE(filecmds::askAndRename(drive.path("a.txt"), dialogs), ListChange::None);
    QVERIFY(exists(drive.host("a.txt")));
}

void TestFileCommands::renameWithNothingSelected()
{
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(QStringLiteral("x"));
    QCOMPARE(filecmds::askAndRename(QByteArray(), dialogs), ListChange::ReadAgain);
    QCOMPARE(dialogs.inputs[0].caption, QStringLiteral("New name of "));
}

void TestFileCommands::deleteAsksFirstWhenConfirmationIsOn()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs;
    dialogs.answers.enqueue(sys::Answer::Ok);
    QCOMPARE(filecmds::confirmAndDelete(drive.path("a.txt"), filecmds::Confirm::Yes, dialogs), ListChange::ReadAgain);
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
    QCOMPARE(filecmds::confirmAndDelete(drive.path("a.txt"), filecmds::Confirm::Yes, dialogs), ListChange::None);
    QVERIFY(exists(drive.host("a.txt")));
}

void TestFileCommands::deleteWithoutConfirmation()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs;
    QCOMPARE(filecmds::confirmAndDelete(drive.path("a.txt"), filecmds::Confirm::No, dialogs), ListChange::ReadAgain);
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(!exists(drive.host("a.txt")));
}

void TestFileCommands::deleteOfVanishedFileStillReadsListAgain()
{
    TempDrive drive;
    FakeDialogs dialogs;
    QCOMPARE(filecmds::confirmAndDelete(drive.path("gone.txt"), filecmds::Confirm::No, dialogs), ListChange::ReadAgain);
    QVERIFY(dialogs.messages.isEmpty());
}

void TestFileCommands::executeHandsOverThePathAsOneArgument_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("spaces") << QByteArray("my file.txt");
    QTest::newRow("quotes") << QByteArray("it's \"quoted\".txt");
    QTest::newRow("semicolon") << QByteArray("a;rm -rf x.txt");
    QTest::newRow("command substitution") << QByteArray("$(touch pwned).txt");
    QTest::newRow("hash") << QByteArray("#notes.txt");
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe.txt");
}

void TestFileCommands::executeHandsOverThePathAsOneArgument()
{
    QFETCH(QByteArray, name);
    TempDrive drive;
    drive.makeFile(name);
    FakeShell shell;
    filecmds::RunFile(drive.path(name), shell);
    QCOMPARE(shell.opened, QList<QByteArray>{drive.host(name)});
    QVERIFY(!exists(drive.host("pwned")));
}

void TestFileCommands::executeWithNothingSelectedStartsNothing()
{
    FakeShell shell;
    filecmds::RunFile(QByteArray(), shell);
    QVERIFY(shell.opened.isEmpty());
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecmds.moc"
