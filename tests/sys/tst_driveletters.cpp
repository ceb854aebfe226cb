// SPDX-License-Identifier: GPL-3.0-or-later
// Letters that stay with their volume: the rule as a pure function over the
// remembered state, the file that keeps it, and two programs giving letters
// at the same moment.
#include "support/forkalone.h"
#include "support/silentfusemount.h"
#include "sys/driveletters.h"
#include "sys/errortext.h"
#include "sys/letterstatefile.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using sys::Drive;

Q_DECLARE_METATYPE(sys::Operation)

namespace {

Drive volume(const QByteArray &name)
{
    Drive drive{'\0', sys::DriveKind::Removable, "/media/" + name, {}, {}};
    drive.identity = "uuid:" + name;
    return drive;
}

Drive rootVolume()
{
    Drive drive{'C', sys::DriveKind::Fixed, "/", {}, {}};
    drive.identity = "uuid:root";
    return drive;
}

// "name=L" for each drive, root included, by letter.
QStringList lettersOf(const QList<Drive> &table)
{
    QStringList shown;
    for (const Drive &drive : table)
        shown << QString::fromUtf8(drive.mountPoint.mid(drive.mountPoint.lastIndexOf('/') + 1)) + u'='
                + QChar::fromLatin1(drive.letter);
    return shown;
}

// The volumes mounted at each step of a story, given in turn with one state.
QList<QStringList> runStory(const QList<QByteArrayList> &steps, sys::LetterState state = {})
{
    QList<QStringList> shown;
    qint64 now = 1000;
    for (const QByteArrayList &mounted : steps) {
        QList<Drive> volumes{rootVolume()};
        for (const QByteArray &name : mounted)
            volumes << volume(name);
        shown << lettersOf(sys::assignLetters(state, volumes, now));
        now += 10;
        // a restart: the state goes through its text
        state = sys::parseLetterState(sys::letterStateText(state)).value();
    }
    return shown;
}

QByteArray readAll(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDriveLetters : public QObject
{
    Q_OBJECT

private slots:
    void lettersStay_data();
    void lettersStay();
    void whenNoLetterIsFreeTheLongestAwayGivesItsLetter();
    void allLettersMountedLeavesTheNextOneOut();
    void aFolderShownAsADriveKeepsItsLetterFromVolumes();
    void stateText_data();
    void stateText();
    void stateFileRemembersAcrossRuns();
    void unusableStateFileGivesLettersForThisRun_data();
    void unusableStateFileGivesLettersForThisRun();
    void silentStateFolderHoldsOnlyItsTimeLimit();
    void twoProgramsAtOnceNeverShareALetter();
};

void TestDriveLetters::lettersStay_data()
{
    QTest::addColumn<QList<QByteArrayList>>("steps");
    QTest::addColumn<QList<QStringList>>("shown");

    QTest::newRow("first seen take the lowest free letters from D:")
        << QList<QByteArrayList>{{"stick", "tmp"}} << QList<QStringList>{{"=C", "stick=D", "tmp=E"}};
    QTest::newRow("another volume's unmount moves no letter")
        << QList<QByteArrayList>{{"h", "stick", "tmp"}, {"stick", "tmp"}}
        << QList<QStringList>{{"=C", "h=D", "stick=E", "tmp=F"}, {"=C", "stick=E", "tmp=F"}};
    QTest::newRow("a volume keeps its letter across its own unmount and remount")
        << QList<QByteArrayList>{{"stick", "tmp"}, {"tmp"}, {"tmp", "stick"}}
        << QList<QStringList>{{"=C", "stick=D", "tmp=E"}, {"=C", "tmp=E"}, {"=C", "stick=D", "tmp=E"}};
    QTest::newRow("a new volume does not take the letter of one that is away")
        << QList<QByteArrayList>{{"stick"}, {}, {"other"}, {"other", "stick"}}
        << QList<QStringList>{{"=C", "stick=D"}, {"=C"}, {"=C", "other=E"}, {"=C", "stick=D", "other=E"}};
}

void TestDriveLetters::lettersStay()
{
    QFETCH(QList<QByteArrayList>, steps);
    QFETCH(QList<QStringList>, shown);
    QCOMPARE(runStory(steps), shown);
}

void TestDriveLetters::whenNoLetterIsFreeTheLongestAwayGivesItsLetter()
{
    sys::LetterState state;
    qint64 now = 0;
    for (char letter = 'D'; letter <= 'Z'; ++letter) // 23 volumes, each seen once, D: first
        sys::assignLetters(state, {rootVolume(), volume("v" + QByteArray(1, letter))}, ++now);
    // vD (seen first) is away longest, then vE: their letters go, in that order.
    sys::assignLetters(state, {rootVolume(), volume("vE")}, ++now); // vE seen again
    const QList<Drive> table = sys::assignLetters(state, {rootVolume(), volume("new1"), volume("new2")}, ++now);
    QCOMPARE(lettersOf(table), (QStringList{"=C", "new1=D", "new2=F"}));
    QCOMPARE(state.letters.size(), 23);
}

void TestDriveLetters::allLettersMountedLeavesTheNextOneOut()
{
    sys::LetterState state;
    QList<Drive> volumes{rootVolume()};
    for (int i = 0; i < 24; ++i)
        volumes << volume("m" + QByteArray::number(i));
    const QList<Drive> table = sys::assignLetters(state, volumes, 1);
    QCOMPARE(table.size(), 24); // C: to Z:, never A: or B:
    QCOMPARE(table.first().letter, 'C');
    QCOMPARE(table.last().letter, 'Z');
    QCOMPARE(table.last().mountPoint, QByteArray("/media/m22"));
}

// A folder shown as drive E: (by hand, not a volume): a new volume does not
// take E:, and a volume remembered at E: waits until the folder is gone.
void TestDriveLetters::aFolderShownAsADriveKeepsItsLetterFromVolumes()
{
    sys::LetterState state;
    sys::assignLetters(state, {rootVolume(), volume("d"), volume("e")}, 1);
    const QList<Drive> table = sys::assignLetters(state, {rootVolume(), volume("e"), volume("new")}, 2, {'D', 'E'});
    QCOMPARE(lettersOf(table), (QStringList{"=C", "new=F"}));
    QCOMPARE(lettersOf(sys::assignLetters(state, {rootVolume(), volume("e"), volume("new")}, 3)),
             (QStringList{"=C", "e=E", "new=F"}));
}

void TestDriveLetters::stateText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");

    const QByteArray header = "folvik drive letters 1\n";
    QTest::newRow("empty: a file made but never written") << QByteArray() << true;
    QTest::newRow("header only") << header << true;
    QTest::newRow("two letters") << header + "D\t5\tuuid:a\nE\t7\tsource:/dev/x%20y%20at:/m\n" << true;
    QTest::newRow("no header") << QByteArray("D\t5\tuuid:a\n") << false;
    QTest::newRow("another version") << QByteArray("folvik drive letters 2\n") << false;
    QTest::newRow("letter C is never remembered") << header + "C\t5\tuuid:a\n" << false;
    QTest::newRow("letter B is never given") << header + "B\t5\tuuid:a\n" << false;
    QTest::newRow("a letter given twice") << header + "D\t5\tuuid:a\nD\t6\tuuid:b\n" << false;
    QTest::newRow("a volume with two letters") << header + "D\t5\tuuid:a\nE\t6\tuuid:a\n" << false;
    QTest::newRow("time is no number") << header + "D\tsoon\tuuid:a\n" << false;
    QTest::newRow("cut short") << header + "D\t5\n" << false;
    QTest::newRow("binary junk") << QByteArray("\x7f"
                                               "ELF\x02\x01\x01",
                                               7)
                                 << false;
}

void TestDriveLetters::stateText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    const auto state = sys::parseLetterState(text);
    QCOMPARE(state.has_value(), readable);
    if (state && !text.isEmpty())
        QCOMPARE(sys::letterStateText(*state), text);
}

void TestDriveLetters::stateFileRemembersAcrossRuns()
{
    QTemporaryDir home;
    const QByteArray folder = QFile::encodeName(home.path()) + "/state/folvik"; // made when missing
    auto first = sys::rememberLetters(sys::VolumeBoundary(), folder, {}, {rootVolume(), volume("a"), volume("b")}, 10);
    QVERIFY2(!first.problem, qPrintable(sys::letterFileFailureText(first.problem.value_or(sys::Failure{}))));
    QCOMPARE(lettersOf(first.table), (QStringList{"=C", "a=D", "b=E"}));
    // Another run, knowing nothing itself, with "a" gone.
    auto second = sys::rememberLetters(sys::VolumeBoundary(), folder, {}, {rootVolume(), volume("b"), volume("c")}, 20);
    QVERIFY(!second.problem);
    QCOMPARE(lettersOf(second.table), (QStringList{"=C", "b=E", "c=F"}));
    QCOMPARE(sys::parseLetterState(readAll(folder + "/drive-letters")).value(), second.state);
    QVERIFY(QFile::exists(QFile::decodeName(folder + "/drive-letters.lock")));
}

void TestDriveLetters::unusableStateFileGivesLettersForThisRun_data()
{
    QTest::addColumn<QByteArray>("damage"); // what the file holds; empty: its folder cannot be made
    QTest::addColumn<sys::Operation>("step"); // the step that failed
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("file"); // the file it failed on, below the folder given
    QTest::newRow("damaged file") << QByteArray("not a state file\n") << sys::Operation::ReadFile
                                  << sys::win32::FileCorrupt << QByteArray("/drive-letters");
    QTest::newRow("folder cannot be made")
        << QByteArray() << sys::Operation::MakeFolder << sys::win32::PathNotFound << QByteArray();
}

void TestDriveLetters::unusableStateFileGivesLettersForThisRun()
{
    QFETCH(QByteArray, damage);
    QFETCH(sys::Operation, step);
    QFETCH(int, code);
    QFETCH(QByteArray, file);
    QTemporaryDir home;
    QByteArray folder = QFile::encodeName(home.path());
    if (damage.isEmpty()) {
        QFile blocker(home.path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        folder += "/file/folvik"; // below a file: no folder can be made there
    } else {
        QFile file(home.path() + QStringLiteral("/drive-letters"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damage);
    }
    sys::LetterState known; // what this run already gave: kept
    known.letters << sys::RememberedLetter{'G', 1, "uuid:b"};
    const auto outcome =
        sys::rememberLetters(sys::VolumeBoundary(), folder, known, {rootVolume(), volume("a"), volume("b")}, 10);
    QVERIFY(outcome.problem);
    QCOMPARE(outcome.problem->operation, step);
    QCOMPARE(outcome.problem->code, code);
    QCOMPARE(outcome.problem->file.hostPath, folder + file);
    QCOMPARE(lettersOf(outcome.table), (QStringList{"=C", "a=D", "b=G"}));
    if (!damage.isEmpty())
        QCOMPARE(readAll(folder + "/drive-letters"), damage); // left for the user to look at
}

// The home folder may be a network volume whose server has gone: the file's
// change is given up at its time limit, and the letters hold for this run.
void TestDriveLetters::silentStateFolderHoldsOnlyItsTimeLimit()
{
    QTemporaryDir home;
    testsupport::SilentFuseMount silent(QFile::encodeName(home.path()));
    if (!silent.isMounted())
        QSKIP("this machine does not let a test mount a FUSE volume (needs root and /dev/fuse)");
    testsupport::SilenceWatchdog watchdog(silent);
    QElapsedTimer clock;
    clock.start();
    const sys::VolumeBoundary boundary;
    const auto outcome = sys::rememberLetters(boundary, silent.path() + "/folvik", {}, {rootVolume(), volume("a")}, 10,
                                              std::chrono::milliseconds(300));
    const qint64 waited = clock.elapsed();
    QVERIFY(outcome.problem);
    QCOMPARE(outcome.problem->operation, sys::Operation::AwaitVolume);
    QCOMPARE(outcome.problem->file.hostPath, silent.path() + "/folvik/drive-letters");
    QCOMPARE(lettersOf(outcome.table), (QStringList{"=C", "a=D"}));
    QVERIFY2(waited < 5000, qPrintable(QString::number(waited)));
    // A second change while the first still waits fails at once.
    const auto again = sys::rememberLetters(boundary, silent.path() + "/folvik", outcome.state,
                                            {rootVolume(), volume("a")}, 11, std::chrono::milliseconds(300));
    QVERIFY(again.problem);
    QCOMPARE(lettersOf(again.table), (QStringList{"=C", "a=D"}));
    silent.closeConnection();
    QTRY_VERIFY(!boundary.isWaiting(sys::VolumeRequest::LetterState, '\0'));
}

// Several programs start at one moment, each with a volume of its own seen
// for the first time: the lock makes each read what the others wrote, so
// no letter is given twice and none is lost.
void TestDriveLetters::twoProgramsAtOnceNeverShareALetter()
{
    QTemporaryDir home;
    const QByteArray folder = QFile::encodeName(home.path()) + "/folvik";
    constexpr int Programs = 6;
    int ready[2];
    QCOMPARE(pipe(ready), 0);
    QList<pid_t> children;
    for (int i = 0; i < Programs; ++i) {
        const pid_t child = testsupport::forkAlone();
        if (child == 0) {
            char go = 0;
            close(ready[1]);
            if (read(ready[0], &go, 1) != 1)
                _exit(2);
            const auto outcome = sys::assignInStateFile(
                folder, {rootVolume(), volume("shared"), volume("own" + QByteArray::number(i))}, 10 + i);
            _exit(outcome.table.size() == 3 ? 0 : 1);
        }
        QVERIFY(child > 0);
        children << child;
    }
    close(ready[0]);
    QCOMPARE(write(ready[1], "gggggg", Programs), ssize_t(Programs)); // all at once
    close(ready[1]);
    for (const pid_t child : children) {
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto state = sys::parseLetterState(readAll(folder + "/drive-letters"));
    QVERIFY(state); // no letter twice, no volume twice (parseLetterState refuses both)
    QCOMPARE(state->letters.size(), Programs + 1);
    QCOMPARE(state->letters.first().identity, QByteArray("uuid:shared")); // the first program gave it D:
    QCOMPARE(state->letters.first().letter, 'D');
}

QTEST_GUILESS_MAIN(TestDriveLetters)
#include "tst_driveletters.moc"
