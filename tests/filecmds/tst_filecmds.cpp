// SPDX-License-Identifier: GPL-3.0-or-later
// Execute, Delete and Rename with scripted dialogs and a recording opener.
#include "filecmds/filecmds.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/tempdrive.h"
#include "sys/displayname.h"
#include "sys/errortext.h"

#include <QTest>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using filecmds::ListChange;
using testsupport::FakeDialogs;
using testsupport::FakeShell;
using testsupport::TempDrive;

using testsupport::contentOf;
using testsupport::exists;

// Runs the Rename, Delete and Execute commands on real files in a temporary drive and checks the
// result on disk. A test lists the folder first, then gives the command that listing together with
// the drive path of the picked file, so some tests can change the folder in between. FakeDialogs
// supplies the user's answers from queues filled before the call and records what was asked;
// FakeShell records the host paths it is told to open. Commands are addressed by drive path
// (T:\a.txt), while the checks read the same files through their host path. Failures arrive as
// sys::PlatformError.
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
    void refusalsReportThePlatformError_data();
    void refusalsReportThePlatformError();
    void refusalsOnAWriteProtectedVolume_data();
    void refusalsOnAWriteProtectedVolume();
    void folderSwappedWhileDialogIsOpen_data();
    void folderSwappedWhileDialogIsOpen();
    void executeHandsTheOpenerTheHostPathUnchanged_data();
    void executeHandsTheOpenerTheHostPathUnchanged();
    void executeWithNothingSelectedStartsNothing();
    void executeReportsAnOpenerThatCannotOpenTheFile_data();
    void executeReportsAnOpenerThatCannotOpenTheFile();
    void executeInAFolderReplacedAfterListing_data();
    void executeInAFolderReplacedAfterListing();
};

void TestFileCommands::rename_data()
{
    QTest::addColumn<QByteArray>("oldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("newName"); // empty: nothing renamed

    // Without a dot in the typed name the old extension is appended: "new" for old.txt becomes
    // new.txt.
    QTest::newRow("a name without dot keeps .txt") << QByteArray("old.txt") << "new" << QByteArray("new.txt");
    QTest::newRow("an entered extension replaces it") << QByteArray("old.txt") << "new.doc" << QByteArray("new.doc");
    // The typed dot counts as a given extension, so .txt is not added. The dot itself stays in the
    // host name, which is "new." with four characters.
    QTest::newRow("a trailing dot gives none") << QByteArray("old.txt") << "new." << QByteArray("new.");
    QTest::newRow("no extension stays none") << QByteArray("README") << "NOTES" << QByteArray("NOTES");
    // An empty newName tells rename() to expect the old file still in place. This row and the next
    // differ from cancelling: the box was answered, so the command still returns ReadAgain.
    QTest::newRow("an empty name renames nothing") << QByteArray("old.txt") << "" << QByteArray();
    QTest::newRow("blanks rename nothing") << QByteArray("old.txt") << "   " << QByteArray();
    // The byte E9 followed by "t" is not valid UTF-8. The file is found only if the command keeps
    // the old name as bytes; a round trip through QString would lose them. The caption shows
    // whatever displayName makes of it.
    QTest::newRow("old name that is not UTF-8") << QByteArray("\xe9t\xe9.txt") << "summer" << QByteArray("summer.txt");
    QTest::newRow("a colon in the old name is part of it") << QByteArray("a:b.txt") << "new" << QByteArray("new.txt");
    // The typed text is a QString and must reach the disk as UTF-8: each é becomes the two bytes
    // C3 A9, and .txt is taken over from a.txt.
    QTest::newRow("new name with accents")
        << QByteArray("a.txt") << QString::fromUtf8("été") << QByteArray("\xc3\xa9t\xc3\xa9.txt");
}

// Renames one file per row and checks the question asked as well as the outcome. The file holds a
// known content, so finding that content under the new name shows that the same file was moved and
// not a new one created.
void TestFileCommands::rename()
{
    QFETCH(QByteArray, oldName);
    QFETCH(QString, typed);
    QFETCH(QByteArray, newName);
    TempDrive drive;
    drive.makeFile(oldName, "content");
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(typed);

    // ReadAgain is expected in every row, also in those where the entered name renames nothing.
    // Only a cancelled box gives None.
    QCOMPARE(
        filecmds::askAndRename(sys::FolderHandle(drive.table(), drive.path()).listed(), drive.path(oldName), dialogs),
        ListChange::ReadAgain);
    QCOMPARE(dialogs.inputs.size(), 1);
    QCOMPARE(dialogs.inputs[0].caption, QStringLiteral("New name of ") + sys::displayName(oldName));
    QCOMPARE(dialogs.inputs[0].prompt, QStringLiteral("Verify (name[.ext]) and confirm"));
    // The box opens with an empty field; the old name appears in the caption alone.
    QCOMPARE(dialogs.inputs[0].text, QString());
    if (newName.isEmpty()) {
        QCOMPARE(contentOf(drive.host(oldName)), QByteArray("content"));
    } else {
        QVERIFY(!exists(drive.host(oldName)));
        QCOMPARE(contentOf(drive.host(newName)), QByteArray("content"));
    }
}

// The typed "b" takes .txt from a.txt and so hits the existing b.txt. A plain POSIX rename would
// replace that file without a word, which is why both contents are compared after the exception.
void TestFileCommands::renameOntoTakenNameKeepsBothFiles()
{
    TempDrive drive;
    drive.makeFile("a.txt", "first");
    drive.makeFile("b.txt", "second");
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(QStringLiteral("b"));
    QVERIFY_THROWS_EXCEPTION(
        sys::PlatformError,
        filecmds::askAndRename(sys::FolderHandle(drive.table(), drive.path()).listed(), drive.path("a.txt"), dialogs));
    QCOMPARE(contentOf(drive.host("a.txt")), QByteArray("first"));
    QCOMPARE(contentOf(drive.host("b.txt")), QByteArray("second"));
}

void TestFileCommands::renameCancelledChangesNothing()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs; // no answer: cancelled
    // None tells the caller that the list on screen still holds, in contrast to the ReadAgain of
    // an answered box.
    QCOMPARE(
        filecmds::askAndRename(sys::FolderHandle(drive.table(), drive.path()).listed(), drive.path("a.txt"), dialogs),
        ListChange::None);
    QVERIFY(exists(drive.host("a.txt")));
}

// With a default ListedFolder and an empty path the question is still asked, its caption ending
// after "of ". The answer "x" must then neither throw nor crash, and the result is ReadAgain.
void TestFileCommands::renameWithNothingSelected()
{
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(QStringLiteral("x"));
    QCOMPARE(filecmds::askAndRename(sys::ListedFolder(), QByteArray(), dialogs), ListChange::ReadAgain);
    QCOMPARE(dialogs.inputs[0].caption, QStringLiteral("New name of "));
}

void TestFileCommands::deleteAsksFirstWhenConfirmationIsOn()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs;
    dialogs.answers.enqueue(sys::Answer::Ok);
    QCOMPARE(filecmds::confirmAndDelete(sys::FolderHandle(drive.table(), drive.path()).listed(), drive.path("a.txt"),
                                        filecmds::Confirm::Yes, dialogs),
             ListChange::ReadAgain);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, sys::MessageKind::Confirmation);
    QCOMPARE(dialogs.messages[0].buttons, sys::Buttons::OkCancel);
    // The question names the file by its full drive path, not by the bare name or the host path.
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("Do you really want to delete : T:\\a.txt"));
    QVERIFY(!exists(drive.host("a.txt")));
}

// Same set-up as the confirmed delete, but with Cancel queued: the file must survive and the list
// need not be read again.
void TestFileCommands::deleteCancelledChangesNothing()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs;
    dialogs.answers.enqueue(sys::Answer::Cancel);
    QCOMPARE(filecmds::confirmAndDelete(sys::FolderHandle(drive.table(), drive.path()).listed(), drive.path("a.txt"),
                                        filecmds::Confirm::Yes, dialogs),
             ListChange::None);
    QVERIFY(exists(drive.host("a.txt")));
}

// No answer is queued, and the empty message list shows that Confirm::No deletes without asking at
// all, rather than asking and ignoring the reply.
void TestFileCommands::deleteWithoutConfirmation()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    FakeDialogs dialogs;
    QCOMPARE(filecmds::confirmAndDelete(sys::FolderHandle(drive.table(), drive.path()).listed(), drive.path("a.txt"),
                                        filecmds::Confirm::No, dialogs),
             ListChange::ReadAgain);
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(!exists(drive.host("a.txt")));
}

void TestFileCommands::refusalsReportThePlatformError_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("typed"); // empty: Delete, else Rename to it
    QTest::addColumn<QString>("error"); // the failure box's text

    // The expected texts hold accented letters, so they are decoded as UTF-8. The file name stays
    // a byte array, as the commands take it.
    const auto row = [](const char *meaning, const char *name, const char *typed, const char *error) {
        QTest::newRow(meaning) << QByteArray(name) << QString::fromUtf8(typed) << QString::fromUtf8(error);
    };
    row("delete of a vanished file", "gone.txt", "",
        "Impossible de supprimer T:\\gone.txt : Le fichier spécifié est introuvable.");
    // On Linux the mode of a file does not stop its removal, only the rights on its folder do. The
    // refusal expected here therefore has to come from the command looking at the file's own write
    // permission.
    row("delete of a read-only file", "read-only.txt", "", "Impossible de supprimer T:\\read-only.txt : Accès refusé.");
    // The message shows the complete target: "new" has already become new.txt when the failure is
    // reported.
    row("rename of a vanished file", "gone.txt", "new",
        "Impossible de renommer T:\\gone.txt en new.txt : Le fichier spécifié est introuvable.");
    // The typed name has its own extension, so nothing is appended. The target is also read-only,
    // but the answer must be that it exists, not that access is denied.
    row("rename onto a taken name", "a.txt", "read-only.txt",
        "Impossible de renommer T:\\a.txt en read-only.txt : Impossible de créer un fichier déjà existant.");
    // A "/" would lead into a folder x on the host. It must be refused as bad syntax instead of
    // being followed. No dot was typed, so the message shows x/y.txt.
    row("rename to a name with a separator", "a.txt", "x/y",
        "Impossible de renommer T:\\a.txt en x/y.txt : "
        "La syntaxe du nom de fichier, de répertoire ou de volume est incorrecte.");
    // A backslash is an ordinary byte in a Linux file name, but separates folders in a drive path.
    // The rename must therefore refuse it, although the host would accept it.
    row("rename to a name with a backslash", "a.txt", "x\\y",
        "Impossible de renommer T:\\a.txt en x\\y.txt : "
        "La syntaxe du nom de fichier, de répertoire ou de volume est incorrecte.");
}

// A refused command names the file and says why instead of passing in
// silence, and changes nothing.
void TestFileCommands::refusalsReportThePlatformError()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    TempDrive drive;
    drive.makeFile("a.txt", "a");
    drive.makeFile("read-only.txt", "r");
    // Must follow makeFile, which has to write the content first. The mode 0444 takes away every
    // write permission.
    chmod(drive.host("read-only.txt").constData(), 0444);
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(typed);
    // Listed outside the try block, so that a failure to list ends the test as an unexpected
    // exception and is not compared with the command's error text.
    const sys::ListedFolder folder = sys::FolderHandle(drive.table(), drive.path()).listed();
    try {
        // An empty typed text selects Delete, any other text Rename. The answer queued above is
        // used by Rename only.
        if (typed.isEmpty())
            filecmds::confirmAndDelete(folder, drive.path(name), filecmds::Confirm::Yes, dialogs);
        else
            filecmds::askAndRename(folder, drive.path(name), dialogs);
        // Reached only when the command returned normally. Without it a silent failure would pass,
        // since both files would still be unchanged below.
        QFAIL("the command did not report its failure");
    } catch (const sys::PlatformError &failure) {
        QCOMPARE(sys::failureText(failure), error);
    }
    // Both files are compared in every row, so a command that hit the wrong file or replaced the
    // rename target would show up here.
    QCOMPARE(contentOf(drive.host("a.txt")), QByteArray("a"));
    QCOMPARE(contentOf(drive.host("read-only.txt")), QByteArray("r"));
}

// The two rows expect the same reason after different openings. The rename row also shows the
// extension added: "free" is reported as free.txt.
void TestFileCommands::refusalsOnAWriteProtectedVolume_data()
{
    QTest::addColumn<QString>("typed"); // empty: Delete, else Rename to it
    QTest::addColumn<QString>("error");
    QTest::newRow("delete") << QString()
                            << QStringLiteral("Impossible de supprimer T:\\ro\\locked.txt : "
                                              "Le support est protégé en écriture.");
    QTest::newRow("rename") << QStringLiteral("free")
                            << QStringLiteral("Impossible de renommer T:\\ro\\locked.txt en free.txt : "
                                              "Le support est protégé en écriture.");
}

// A volume mounted read-only (a locked card, a CD) refuses every change as a
// write-protected medium, which the box says.
void TestFileCommands::refusalsOnAWriteProtectedVolume()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    TempDrive drive;
    drive.makeDir("ro");
    const QByteArray volume = drive.host("ro");
    // The tmpfs covers the folder "ro", so paths below it on the drive lead into a separate
    // volume. Without the privilege to mount, the test is skipped and not failed.
    if (mount("folvik-test", volume.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        QSKIP("mounting a tmpfs needs CAP_SYS_ADMIN");
    // The order matters: a file made before the mount would be hidden beneath it, and one made
    // after the remount below would be refused.
    drive.makeFile("ro/locked.txt", "kept");
    // The result is only stored here. A failing check returns from the test function at once and
    // would leave the volume mounted inside the temporary drive.
    const bool readOnly = mount(nullptr, volume.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(typed);
    QString reported;
    // Listing is inside the try block this time, so that a PlatformError from it cannot skip the
    // unmounting either.
    try {
        const sys::ListedFolder folder = sys::FolderHandle(drive.table(), drive.path("ro")).listed();
        if (typed.isEmpty())
            filecmds::confirmAndDelete(folder, drive.path("ro\\locked.txt"), filecmds::Confirm::No, dialogs);
        else
            filecmds::askAndRename(folder, drive.path("ro\\locked.txt"), dialogs);
    } catch (const sys::PlatformError &failure) {
        // Stays empty when nothing is thrown, and then differs from the expected text in the
        // comparison below.
        reported = sys::failureText(failure);
    }
    // Has to be read before unmounting, because the content of a tmpfs disappears with it.
    const QByteArray content = contentOf(drive.host("ro/locked.txt"));
    // MNT_DETACH takes the volume out of the tree at once, even if something still holds it open.
    // The checks come after it, so none of them can leave the mount behind.
    umount2(volume.constData(), MNT_DETACH);
    QVERIFY2(readOnly, "the tmpfs could not be made read-only");
    QCOMPARE(reported, error);
    QCOMPARE(content, QByteArray("kept"));
}

void TestFileCommands::folderSwappedWhileDialogIsOpen_data()
{
    QTest::addColumn<QString>("typed"); // empty: Delete, else Rename to it
    QTest::newRow("delete") << QString();
    QTest::newRow("rename") << QStringLiteral("renamed");
}

namespace {

// E:\w\sub\report.txt is the file the user sees; E:\private\report.txt is
// one the user never saw, where a link swapped in for sub would lead.
void makeShownAndPrivateReports(TempDrive &drive)
{
    // Both folders hold a file of the same name, so a command that simply resolved the path again
    // would find a report.txt through the link and act on it. The different contents tell the two
    // apart.
    drive.makeDir("w");
    drive.makeDir("w/sub");
    drive.makeDir("private");
    drive.makeFile("w/sub/report.txt", "shown");
    drive.makeFile("private/report.txt", "private");
}

} // namespace

// The user listed E:\w\sub and picked report.txt; while the question is open
// another program renames sub away and puts "sub -> ../private" in its place.
// Answering OK must neither touch private\report.txt nor the file shown.
void TestFileCommands::folderSwappedWhileDialogIsOpen()
{
    QFETCH(QString, typed);
    TempDrive drive;
    makeShownAndPrivateReports(drive);
    // Taken before the swap: this listing is what lets the command notice that the path now leads
    // to another folder.
    const sys::ListedFolder listed = sys::FolderHandle(drive.table(), drive.path("w\\sub")).listed();
    FakeDialogs dialogs;
    dialogs.inputAnswers.enqueue(typed);
    // Runs while the command waits for its answer, so after it was called and before it acts. A
    // failed QCOMPARE in here leaves only the lambda, though it still marks the test as failed.
    dialogs.whileOpen = [&] {
        // The leading :: is needed, since the test's own member rename() hides the C function.
        QCOMPARE(::rename(drive.host("w/sub").constData(), drive.host("w/moved").constData()), 0);
        drive.makeLink("w/sub", "../private");
    };
    const QByteArray shown = drive.path("w\\sub\\report.txt");
    try {
        if (typed.isEmpty())
            filecmds::confirmAndDelete(listed, shown, filecmds::Confirm::Yes, dialogs);
        else
            filecmds::askAndRename(listed, shown, dialogs);
        QFAIL("the command acted in a folder that replaced the one listed");
    } catch (const sys::PlatformError &failure) {
        // The code says that the folder is gone, not the file, although a report.txt can be
        // reached through the link.
        QCOMPARE(failure.code(), sys::win32::PathNotFound);
        // The error names the path the user picked, not the place the link leads to.
        QCOMPARE(failure.file().drivePath, shown);
    }
    QCOMPARE(contentOf(drive.host("private/report.txt")), QByteArray("private"));
    // The Rename row would leave this name behind if it had acted through the link: "renamed" plus
    // the extension of report.txt.
    QVERIFY(!exists(drive.host("private/renamed.txt")));
    QCOMPARE(contentOf(drive.host("w/moved/report.txt")), QByteArray("shown"));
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
    // In a URL "#" starts a fragment, so a path pasted into one unescaped would lose everything
    // from this character on.
    QTest::newRow("hash") << QByteArray("#notes.txt");
    // The bytes FF and FE never occur in UTF-8, so a detour through QString could not give them
    // back.
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe.txt");
}

void TestFileCommands::executeHandsTheOpenerTheHostPathUnchanged()
{
    QFETCH(QByteArray, name);
    TempDrive drive;
    drive.makeFile(name);
    FakeShell shell;
    filecmds::RunFile(sys::FolderHandle(drive.table(), drive.path()).listed(), drive.path(name), shell);
    // Comparing the whole list checks two things at once: the bytes of the path, and that the
    // opener was called exactly once.
    QCOMPARE(shell.opened, QList<QByteArray>{drive.host(name)});
}

// An empty listing with an empty path must return quietly: no exception and no call to the opener.
void TestFileCommands::executeWithNothingSelectedStartsNothing()
{
    FakeShell shell;
    filecmds::RunFile(sys::ListedFolder(), QByteArray(), shell);
    QVERIFY(shell.opened.isEmpty());
}

void TestFileCommands::executeReportsAnOpenerThatCannotOpenTheFile_data()
{
    QTest::addColumn<int>("refusal"); // the opener's Win32 code
    QTest::addColumn<QString>("error");
    // The code is cast because a value streamed into a row must have exactly the type of its
    // column, here int.
    QTest::newRow("no application for the file")
        << int(sys::win32::NoAssociation)
        << QStringLiteral("Impossible d'ouvrir T:\\w\\report.odt : "
                          "Aucune application n'est associée au fichier spécifié pour cette opération.");
    QTest::newRow("the file gone before the opener looked")
        << int(sys::win32::FileNotFound)
        << QStringLiteral("Impossible d'ouvrir T:\\w\\report.odt : Le fichier spécifié est introuvable.");
}

// An opener that cannot open the file is reported, naming the file by the
// drive path the user picked, not the host path the opener was given.
void TestFileCommands::executeReportsAnOpenerThatCannotOpenTheFile()
{
    QFETCH(int, refusal);
    QFETCH(QString, error);
    TempDrive drive;
    drive.makeDir("w");
    drive.makeFile("w/report.odt");
    FakeShell shell;
    // Makes the fake opener refuse with this row's code. It still records the path, which the last
    // check relies on.
    shell.failureCode = refusal;
    try {
        filecmds::RunFile(sys::FolderHandle(drive.table(), drive.path("w")).listed(), drive.path("w\\report.odt"),
                          shell);
        QFAIL("Execute passed over an opener that could not open the file");
    } catch (const sys::PlatformError &failure) {
        QCOMPARE(sys::failureText(failure), error);
        QCOMPARE(failure.operation(), sys::Operation::OpenWithApplication);
        // The exception carries both names of the file: the drive path appears in the text, the
        // host path is kept beside it.
        QCOMPARE(failure.file().hostPath, drive.host("w/report.odt"));
    }
    QCOMPARE(shell.opened, QList<QByteArray>{drive.host("w/report.odt")});
}

void TestFileCommands::executeInAFolderReplacedAfterListing_data()
{
    QTest::addColumn<QByteArray>("putInItsPlace"); // a link target, or empty for a new real folder
    QTest::newRow("the folder replaced by a link to another") << QByteArray("../private");
    // Here no link gives the swap away: the path leads to a real folder with a report.txt in it.
    // Only comparing the folder itself with the one listed can tell them apart.
    QTest::newRow("the folder replaced by a new folder") << QByteArray();
}

// The user listed E:\w\sub and picked report.txt; another program then puts
// something else at E:\w\sub. Execute must not open the report.txt found
// there now, a file the user never saw.
void TestFileCommands::executeInAFolderReplacedAfterListing()
{
    QFETCH(QByteArray, putInItsPlace);
    TempDrive drive;
    makeShownAndPrivateReports(drive);
    const sys::ListedFolder listed = sys::FolderHandle(drive.table(), drive.path("w\\sub")).listed();
    // The listed folder is moved aside and not deleted, so it still exists and the one put in its
    // place is certainly a different directory.
    QCOMPARE(::rename(drive.host("w/sub").constData(), drive.host("w/moved").constData()), 0);
    if (putInItsPlace.isEmpty()) {
        drive.makeDir("w/sub");
        drive.makeFile("w/sub/report.txt", "new");
    } else {
        drive.makeLink("w/sub", putInItsPlace);
    }
    FakeShell shell;
    try {
        filecmds::RunFile(listed, drive.path("w\\sub\\report.txt"), shell);
        QFAIL("Execute opened a file of a folder that replaced the one listed");
    } catch (const sys::PlatformError &failure) {
        QCOMPARE(failure.code(), sys::win32::PathNotFound);
        QCOMPARE(failure.operation(), sys::Operation::OpenWithApplication);
    }
    // The check must come before the opener is called: a path handed over first and refused later
    // would be recorded here.
    QVERIFY(shell.opened.isEmpty());
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecmds.moc"
