// SPDX-License-Identifier: GPL-3.0-or-later
// The words of a platform failure: a refused Delete, Rename or Execute names
// the file and gives the reason in the platform's French wording; a volume
// that is not ready and every other failure keep "Erreur E/S N.".
#include "sys/errortext.h"

#include <QTest>

#include <cerrno>

using sys::Operation;
namespace win32 = sys::win32;

// Table-driven checks of the three functions that word a platform failure. Qt Test feeds each row
// of a _data slot to the slot it is named after, which fetches the columns, calls one wording
// function and compares the whole sentence. failureText is given an exception; hostFailureText and
// letterFileFailureText are given a sys::Failure, built by hand, made from an errno or taken out
// of an exception. The two metatype declarations let Operation and Failure be column types, and
// must stay at global scope ahead of the slots that use them.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(sys::Failure)

class TestErrorText : public QObject
{
    Q_OBJECT

private slots:
    // Rows are found by name: a slot renamed without its _data twin loses them, and its QFETCH
    // then fails.
    void failureText_data();
    void failureText();
    void volumeThatDidNotAnswer();
    void commandLineNamesTheHostError_data();
    void commandLineNamesTheHostError();
    void letterFileFailure_data();
    void letterFileFailure();
};

void TestErrorText::failureText_data()
{
    // The values streamed into a row must match these columns in order and in exact type. Qt Test
    // checks that only at run time.
    QTest::addColumn<int>("code");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("drivePath");
    QTest::addColumn<QByteArray>("hostPath");
    QTest::addColumn<QByteArray>("newName");
    QTest::addColumn<QString>("text");

    // Every row gets the same host path, so a row that also has a drive path shows that the drive
    // path is the one printed. The parameter types turn literals into the column types, and the
    // text is decoded as UTF-8 for its accents.
    const auto row = [](const char *meaning, int code, Operation operation, const QByteArray &drivePath,
                        const QByteArray &newName, const char *text) {
        QTest::newRow(meaning) << code << operation << drivePath << QByteArray("/home/ann/dir/a.txt") << newName
                               << QString::fromUtf8(text);
    };
    row("delete: access denied", win32::AccessDenied, Operation::Delete, "C:\\dir\\a.txt", {},
        "Impossible de supprimer C:\\dir\\a.txt : Accès refusé.");
    row("delete: write-protected medium", win32::WriteProtect, Operation::Delete, "C:\\dir\\a.txt", {},
        "Impossible de supprimer C:\\dir\\a.txt : Le support est protégé en écriture.");
    row("delete: file not found", win32::FileNotFound, Operation::Delete, "C:\\dir\\a.txt", {},
        "Impossible de supprimer C:\\dir\\a.txt : Le fichier spécifié est introuvable.");
    row("delete: folder moved away", win32::PathNotFound, Operation::Delete, "C:\\dir\\a.txt", {},
        "Impossible de supprimer C:\\dir\\a.txt : Le chemin d'accès spécifié est introuvable.");
    // AlreadyExists and FileExists are two codes with one sentence, so a taken name reads the same
    // whichever of them is reported.
    row("rename: the new name is taken", win32::AlreadyExists, Operation::Rename, "C:\\dir\\a.txt", "b.txt",
        "Impossible de renommer C:\\dir\\a.txt en b.txt : Impossible de créer un fichier déjà existant.");
    row("rename: the file exists", win32::FileExists, Operation::Rename, "C:\\dir\\a.txt", "b.txt",
        "Impossible de renommer C:\\dir\\a.txt en b.txt : Impossible de créer un fichier déjà existant.");
    // The refused name is printed as it was given, slash included.
    row("rename: a name that is not valid", win32::InvalidName, Operation::Rename, "C:\\dir\\a.txt", "x/y.txt",
        "Impossible de renommer C:\\dir\\a.txt en x/y.txt : "
        "La syntaxe du nom de fichier, de répertoire ou de volume est incorrecte.");
    row("rename: write-protected medium", win32::WriteProtect, Operation::Rename, "C:\\dir\\a.txt", "b.txt",
        "Impossible de renommer C:\\dir\\a.txt en b.txt : Le support est protégé en écriture.");
    row("execute: no application for the file", win32::NoAssociation, Operation::OpenWithApplication, "C:\\dir\\a.txt",
        {},
        "Impossible d'ouvrir C:\\dir\\a.txt : "
        "Aucune application n'est associée au fichier spécifié pour cette opération.");
    // With an empty drive path the sentence falls back to the host path.
    row("execute: known only by its host path", win32::NoAssociation, Operation::OpenWithApplication, {}, {},
        "Impossible d'ouvrir /home/ann/dir/a.txt : "
        "Aucune application n'est associée au fichier spécifié pour cette opération.");
    // A code with no message still gets the sentence that names the file; only the reason becomes
    // the numbered form.
    row("a code without a system message", 9999, Operation::Delete, "C:\\dir\\a.txt", {},
        "Impossible de supprimer C:\\dir\\a.txt : Erreur E/S 9999.");
    // NotReady is decided before the operation: the same Delete with AccessDenied would start with
    // "Impossible de supprimer".
    row("not ready, even for a Delete", win32::NotReady, Operation::Delete, "E:\\a.txt", {}, "Erreur E/S 21.");
    row("not ready, for Execute", win32::NotReady, Operation::OpenWithApplication, "E:\\a.txt", {}, "Erreur E/S 21.");
    // From here on the operation decides: AccessDenied has French words for a Delete, but for
    // ListFolder it gives only its number, 5.
    row("a folder that cannot be opened", win32::FileNotFound, Operation::OpenFolder, "C:\\gone", {}, "Erreur E/S 2.");
    row("a folder that cannot be listed", win32::AccessDenied, Operation::ListFolder, "C:\\private", {},
        "Erreur E/S 5.");
    row("a path on no drive", win32::InvalidDrive, Operation::FindDrive, "Q:\\", {}, "Erreur E/S 15.");
    row("a thrower that does not say", win32::PathNotFound, Operation::Unspecified, {}, {}, "Erreur E/S 3.");
}

void TestErrorText::failureText()
{
    QFETCH(int, code);
    QFETCH(Operation, operation);
    QFETCH(QByteArray, drivePath);
    QFETCH(QByteArray, hostPath);
    QFETCH(QByteArray, newName);
    QFETCH(QString, text);
    // Both paths are QByteArray, so swapping them would still compile; the drive path comes first.
    QCOMPARE(sys::failureText(sys::PlatformError(code, operation, {drivePath, hostPath}, newName)), text);
}

// A request that never came back is "not ready", whatever it was, and names
// the drive it waited on.
void TestErrorText::volumeThatDidNotAnswer()
{
    const sys::NotAnsweringError failure("E:\\");
    // The drive root "E:\" is shown as "E:", without its backslash. An error built with no drive
    // drops the second sentence altogether.
    QCOMPARE(sys::failureText(failure), QStringLiteral("Erreur E/S 21. Le lecteur E: ne répond pas."));
    QCOMPARE(sys::failureText(sys::NotAnsweringError()), QStringLiteral("Erreur E/S 21."));
    // Only the text shortens the drive; the failure keeps the path as it was given.
    QCOMPARE(failure.file().drivePath, QByteArray("E:\\"));
}

void TestErrorText::commandLineNamesTheHostError_data()
{
    QTest::addColumn<sys::Failure>("failure");
    QTest::addColumn<QString>("text");

    // The host path is in the failure but not in the expected text, which is the system's message
    // and a full stop.
    QTest::newRow("a missing file, in the system's words")
        << sys::failureFromErrno(ENOENT, Operation::ReadDates, {{}, "/home/ann/a.txt"})
        << QStringLiteral("No such file or directory.");
    QTest::newRow("a folder on the way that is a file")
        << sys::failureFromErrno(ENOTDIR, Operation::ReadDates) << QStringLiteral("Not a directory.");
    // during() gives the failure another operation and file, yet the errno must survive it: EACCES
    // raised by OpenFolder still reads "Permission denied." after becoming a Delete of C:\a.txt.
    QTest::newRow("carried through a request's failure")
        << sys::ioErrorFromErrno(EACCES, Operation::OpenFolder).during(Operation::Delete, {"C:\\a.txt", {}}).failure()
        << QStringLiteral("Permission denied.");
    QTest::newRow("no host error: the window's words")
        << sys::NotAnsweringError("U:\\").failure() << QStringLiteral("Erreur E/S 21. Le lecteur U: ne répond pas.");
}

// The command line words a failure that came from an errno as the system
// does, and any other failure as the window does.
void TestErrorText::commandLineNamesTheHostError()
{
    QFETCH(sys::Failure, failure);
    QFETCH(QString, text);
    QCOMPARE(sys::hostFailureText(failure), text);
}

void TestErrorText::letterFileFailure_data()
{
    QTest::addColumn<sys::Failure>("failure");
    QTest::addColumn<QString>("text");

    const QByteArray file = "/home/ann/.local/state/folvik/drive-letters";
    // Takes the operation first so that the rows read as steps; each call names the same file. The
    // reference to it is good only within this function.
    const auto step = [&file](Operation operation, int error) {
        return sys::failureFromErrno(error, operation, {{}, file});
    };
    // The path named is that of the folder that could not be made, not that of the letter file.
    QTest::newRow("its folder cannot be made")
        << sys::failureFromErrno(ENOTDIR, Operation::MakeFolder, {{}, "/home/ann/file/folvik"})
        << QStringLiteral("cannot make /home/ann/file/folvik: Not a directory");
    QTest::newRow("the lock cannot be opened")
        << step(Operation::OpenFile, EACCES) << QStringLiteral("cannot open %1: Permission denied").arg(file);
    QTest::newRow("the lock cannot be taken")
        << step(Operation::LockFile, ENOLCK) << QStringLiteral("cannot lock %1: No locks available").arg(file);
    QTest::newRow("it cannot be read") << step(Operation::ReadFile, EIO)
                                       << QStringLiteral("cannot read %1: Input/output error").arg(file);
    QTest::newRow("it cannot be written")
        << step(Operation::WriteFile, ENOSPC) << QStringLiteral("cannot write %1: No space left on device").arg(file);
    // The last member is the errno, and 0 means there is none. The code then picks the words:
    // FileCorrupt during ReadFile is "is damaged", while EIO during the same ReadFile is "cannot
    // read".
    QTest::newRow("it is damaged") << sys::Failure{win32::FileCorrupt, Operation::ReadFile, {{}, file}, {}, 0}
                                   << QStringLiteral("%1 is damaged").arg(file);
    QTest::newRow("its volume did not answer")
        << sys::Failure{win32::NotReady, Operation::AwaitVolume, {{}, file}, {}, 0}
        << QStringLiteral("%1 did not answer").arg(file);
    // MakeFolder with an empty file means that no path could be worked out, so the text names the
    // two variables instead.
    QTest::newRow("no folder can be told")
        << sys::Failure{win32::PathNotFound, Operation::MakeFolder, {}, {}, 0}
        << QStringLiteral("no folder for the drive letters (neither XDG_STATE_HOME nor HOME is set)");
    // With neither operation nor file there is no step to name, and the system's message stands
    // alone.
    QTest::newRow("no thread for the request, in the system's words")
        << sys::failureFromErrno(EAGAIN) << QStringLiteral("Resource temporarily unavailable");
    // Without an errno the sentence ends after the file name, with no colon left hanging.
    QTest::newRow("a step that failed with no errno")
        << sys::Failure{win32::AccessDenied, Operation::WriteFile, {{}, file}, {}, 0}
        << QStringLiteral("cannot write %1").arg(file);
    // No step and no errno leave only the numbered form, here without the full stop that
    // failureText gives it.
    QTest::newRow("no memory for the change")
        << sys::Failure{win32::NotEnoughMemory, Operation::Unspecified, {}, {}, 0} << QStringLiteral("Erreur E/S 8");
    // Each byte that is not valid UTF-8 is shown as a backslash, an x and two capital hex digits.
    // In the path literal an escape runs on through any hex digit after it; here "t" and "/" end
    // it.
    QTest::newRow("a name that is not UTF-8, shown as the window shows it")
        << sys::failureFromErrno(EACCES, Operation::ReadFile, {{}, "/home/\xe9t\xe9/drive-letters"})
        << QStringLiteral("cannot read /home/\\xE9t\\xE9/drive-letters: Permission denied");
}

// The notice that the drive letters hold for this run only says which step
// failed on which file, in the system's words, with no final full stop (the
// notice puts its own).
void TestErrorText::letterFileFailure()
{
    QFETCH(sys::Failure, failure);
    QFETCH(QString, text);
    QCOMPARE(sys::letterFileFailureText(failure), text);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
