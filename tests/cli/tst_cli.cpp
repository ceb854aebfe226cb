// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, through the real program run as a child process with no
// display: each option and its exit status, which command lines ask for the
// window (and what it says without a display), output lost to a full disk,
// the date lines against the window's, the survey's JSON against the survey
// computed here, a link to another volume, a walk stopped by SIGINT, also
// on a network drive whose server is gone, Ctrl+C while an operand is being
// resolved on such a drive (or with a volume mounted inside one), child
// processes ended by signals the program did not send, and names typed as
// the window shows them.
#include "filedates/filedates.h"
#include "ownvolume.h"
#include "report/rankedreport.h"
#include "report/reporttexts.h"
#include "support/envguard.h"
#include "support/fuseserver.h"
#include "support/tempdrive.h"
#include "survey/survey.h"
#include "sys/displayname.h"
#include "sys/drives.h"
#include "sys/errortext.h"
#include "sys/findfile.h"
#include "sys/mountinfo.h"
#include "threadrefusal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <pty.h>
#include <unistd.h>

#include <csignal>

using testsupport::DeadNetworkDrive;
using testsupport::OwnVolume;
using testsupport::paris;
using testsupport::TempDrive;

namespace {

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The child's environment: Paris time, British formats, no display at all,
// and the fixture folder as drive T:.
QProcessEnvironment childEnvironment(const TempDrive &drive)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Paris"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_GB.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
    environment.insert(QStringLiteral("FOLVIK_TEST_DRIVE"), QStringLiteral("T:") + QFile::decodeName(drive.host()));
    return environment;
}

void startFolvik(QProcess &process, const TempDrive &drive, const QStringList &arguments)
{
    process.setProcessEnvironment(childEnvironment(drive));
    process.setWorkingDirectory(QFile::decodeName(drive.host()));
    process.start(QStringLiteral(FOLVIK_BINARY), arguments);
}

Outcome finish(QProcess &process)
{
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

Outcome runFolvik(const TempDrive &drive, const QStringList &arguments)
{
    QProcess process;
    startFolvik(process, drive, arguments);
    return finish(process);
}

QStringList words(const char *line)
{
    return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
}

// Three files accessed on Tuesday 5 March 2024 (Paris), one on 1 January 2023,
// and a hidden tree that does not vote.
void buildVotingTree(const TempDrive &drive)
{
    drive.makeDir("docs");
    drive.makeDir(".cache");
    for (const QByteArray name : {"a.txt", "docs/b.txt", "docs/c.txt"}) {
        drive.makeFile(name);
        drive.setTimes(name, paris(2024, 3, 5, 9, 30), paris(2020, 6, 1, 8, 0));
    }
    drive.makeFile("old.txt");
    drive.setTimes("old.txt", paris(2023, 1, 1, 23, 59, 58), paris(2020, 6, 1));
    drive.makeFile(".cache/x");
    drive.setTimes(".cache/x", paris(2022, 2, 2), paris(2022, 2, 2));
}

// A file's stamps, looked up here as the window looks them up.
sys::Win32FindData stampsOf(const TempDrive &drive, const QByteArray &drivePath)
{
    return sys::lookUpEntry(drive.table().hostPath(drivePath).value_or(QByteArray())).stamps;
}

// The report of drive T: computed here, as the window computes it.
report::RankedReport reportHere(const TempDrive &drive)
{
    survey::SurveyArgs args;
    args.drivePath = "T:\\";
    args.drives = drive.table().drives();
    args.formats = testsupport::britishFormats(); // as the program runs with LC_ALL=en_GB.UTF-8
    return report::rankSurvey(survey::runSurvey(args).survey);
}

// The lines --verify prints for the drive as it is here: the headline, then
// the evidence and the doubts (the fixture's files, stamped with utimensat,
// were never read after their last change, which moves to now).
QByteArray verifyLinesHere(const TempDrive &drive)
{
    return report::resultLines(reportHere(drive)).join(u'\n').toUtf8() + '\n';
}

// The fields of /proc/PID/stat after the name (state, parent, ...); none once the process is gone.
QList<QByteArray> statusOf(qint64 pid, qint64 thread = 0)
{
    QFile stat(thread ? QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(thread)
                      : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName > 0 ? line.mid(afterName + 2).split(' ') : QList<QByteArray>();
}

// Whether a process is stopped (state "T").
bool isStopped(qint64 pid)
{
    const QList<QByteArray> status = statusOf(pid);
    return !status.isEmpty() && status[0] == "T";
}

// Whether a process still runs: one of its threads is not a zombie. (A
// killed process whose main thread has ended but another is held by a volume
// shows its main thread's zombie state in /proc/PID/stat.)
bool isAlive(qint64 pid)
{
    for (const QString &thread :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QList<QByteArray> status = statusOf(pid, thread.toLongLong());
        if (!status.isEmpty() && status[0] != "Z")
            return true;
    }
    return false;
}

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const qint64 other = name.toLongLong(&isNumber);
        const QList<QByteArray> status = isNumber ? statusOf(other) : QList<QByteArray>();
        if (status.size() > 1 && status[1].toLongLong() == pid)
            children << other;
    }
    return children;
}

qsizetype threadsOf(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Who gets SIGINT: the program alone, or its whole process group, as Ctrl+C on a terminal sends it.
enum class SignalTarget { Program, ProcessGroup };

std::optional<QString> whyNoDeadDrive()
{
    if (geteuid() != 0)
        return QStringLiteral("mounting a FUSE volume needs root");
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("no /dev/fuse here to stand in for a server that is gone");
    return std::nullopt;
}

QByteArray mountPointIn(const QTemporaryDir &base)
{
    const QByteArray mountPoint = QFile::encodeName(base.path()) + "/volume";
    QDir().mkdir(QFile::decodeName(mountPoint));
    return mountPoint;
}

enum class Held { Yes, No, CannotMount, NoLetterLeft };

std::optional<QString> whySkipped(Held held)
{
    if (held == Held::CannotMount)
        return QStringLiteral("this machine refuses a FUSE mount in a mount namespace of its own");
    if (held == Held::NoLetterLeft)
        return QStringLiteral("no drive letter left for one more volume");
    return std::nullopt;
}

// Starts the program (by default --verify on the dead drive) in a process
// group of its own, and waits until it (its survey, its helper) has asked the volume.
// Starts the program on the dead drive, "@" in `arguments` standing for its
// letter (default: --verify @:), and waits until the drive holds a request.
// The letter is foretold from the mount table the program will see, which
// a volume mounted or unmounted meanwhile (by another test) can change: a
// program that found no drive under it is started again with the new one.
Held startHeldByDeadDrive(QProcess &process, const TempDrive &drive, const DeadNetworkDrive &dead,
                          const QStringList &arguments = {}, char *usedLetter = nullptr)
{
    if (!dead.isOpen())
        return Held::No;
    QProcessEnvironment environment = childEnvironment(drive);
    environment.remove(QStringLiteral("FOLVIK_TEST_DRIVE")); // the machine's drives, and the dead one
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([mount = dead.mountInChild()] {
        setpgid(0, 0);
        mount();
    });
    for (int attempt = 0; attempt < 5; ++attempt) {
        const char letter = dead.letter();
        if (letter == '\0')
            return Held::NoLetterLeft;
        if (usedLetter)
            *usedLetter = letter;
        QStringList placed =
            arguments.isEmpty() ? QStringList{QStringLiteral("--verify"), QStringLiteral("@:")} : arguments;
        for (QString &argument : placed)
            argument.replace(u'@', QChar::fromLatin1(letter));
        process.start(QStringLiteral(FOLVIK_BINARY), placed);
        const bool asked = QTest::qWaitFor([&] { return dead.requestsHeld() > 0; }, 10000);
        if (asked)
            return Held::Yes;
        if (process.state() != QProcess::NotRunning)
            return Held::No;
        if (process.exitCode() == DeadNetworkDrive::CannotMount)
            return Held::CannotMount;
        if (dead.letter() == letter)
            return Held::No; // not a letter that moved
    }
    return Held::No;
}

// The drive path of a relative host path ("docs/a.txt") on drive T: as the
// window shows it: its lists, its folder label and its dialogs show every
// name in this one form (sys/displayname.h).
QString windowForm(const QByteArray &relative)
{
    QByteArray drivePath = "T:\\";
    for (const QByteArray &name : relative.split('/'))
        drivePath = sys::childPath(drivePath, name);
    return sys::displayName(drivePath);
}

std::optional<QString> whyNoOwnVolume()
{
    if (geteuid() != 0)
        return QStringLiteral("mounting a tmpfs needs root");
    return std::nullopt;
}

// The drive path of a host path in the machine's own drive table, which
// the program reads too (the test's own drive T: is left out).
QByteArray machineDrivePath(const QByteArray &host)
{
    const QList<sys::Drive> drives = sys::readDriveTable(sys::VolumeBoundary(), {}).table;
    const sys::Drive *holder = nullptr;
    for (const sys::Drive &drive : drives) {
        const bool holds =
            drive.mountPoint == "/" || host == drive.mountPoint || host.startsWith(drive.mountPoint + '/');
        if (holds && (!holder || drive.mountPoint.size() > holder->mountPoint.size()))
            holder = &drive;
    }
    if (!holder)
        return {};
    QByteArray rest = host.mid(holder->mountPoint == "/" ? 1 : holder->mountPoint.size() + 1);
    return QByteArray(1, holder->letter) + ":\\" + rest.replace('/', '\\');
}

// Runs the program, with a volume of its own mounted (ownvolume.h) when one
// is given, its standard output going to `outputFile` when one is given.
Outcome runWithOwnVolume(const TempDrive &drive, const OwnVolume *volume, const QStringList &arguments,
                         const QString &outputFile = {})
{
    QProcess process;
    if (volume)
        process.setChildProcessModifier(volume->mountInChild());
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    startFolvik(process, drive, arguments);
    return finish(process);
}

} // namespace

Q_DECLARE_METATYPE(SignalTarget)

namespace {

const QByteArray TuesdayLine = "The date of your last virus detection, on disk T, is probably : Tuesday 05/03/2024\n";

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drivesListsEveryDriveAndASilentOneAsNotAnswering();
    void drivesWithAVolumeInsideADeadOne_data();
    void drivesWithAVolumeInsideADeadOne();
    void lettersForThisRunAreSaidOnce_data();
    void lettersForThisRunAreSaidOnce();
    void argumentsRefused_data();
    void argumentsRefused();
    void missingDriveIsWordedAlikeInEveryMode_data();
    void missingDriveIsWordedAlikeInEveryMode();
    void helpAndVersion_data();
    void helpAndVersion();
    void windowWithoutDisplay_data();
    void windowWithoutDisplay();
    void qtOptionsOpenTheWindow();
    void outputToAFullDisk_data();
    void outputToAFullDisk();
    void verifyFollowsALinkToItsVolume();
    void datesAsTheWindowShowsThem_data();
    void datesAsTheWindowShowsThem();
    void datesOfMissingFilesFailButOthersPrint();
    void datesAsJsonReadBack();
    void verifyPrintsOneLine_data();
    void verifyPrintsOneLine();
    void verifyAddsTheDoubtLine();
    void verifyRefusesACurrentFolderOnNoDrive();
    void verifyDetails();
    void verifyJsonIsTheSurvey();
    void nothingToCount_data();
    void nothingToCount();
    void interruptedWalkEndsWith130();
    void interruptLeavesTheSurveyHeldByADeadVolume_data();
    void interruptLeavesTheSurveyHeldByADeadVolume();
    void surveyProcessKilledGivesNoResult_data();
    void surveyProcessKilledGivesNoResult();
    void interruptWhileResolvingOnADeadVolume_data();
    void interruptWhileResolvingOnADeadVolume();
    void interruptWithAVolumeInsideADeadOne_data();
    void interruptWithAVolumeInsideADeadOne();
    void helperProcessKilledGivesNoResult_data();
    void helperProcessKilledGivesNoResult();
    void operandOnADriveThatDoesNotAnswer_data();
    void operandOnADriveThatDoesNotAnswer();
    void surveyThatCannotStartItsThreadSaysWhy();
    void namesTravelBetweenWindowAndPrompt_data();
    void namesTravelBetweenWindowAndPrompt();
    void progressOnlyOnATerminal();
    void progressWithoutEscapes_data();
    void progressWithoutEscapes();
    void closedOutputIsABadFileDescriptor_data();
    void closedOutputIsABadFileDescriptor();

private:
    std::optional<testsupport::PinnedDates> m_dates;
    std::optional<TempDrive> m_drive;
};

void TestCli::init()
{
    m_dates.emplace();
    m_drive.emplace('T');
    QVERIFY(m_drive->isValid());
}

void TestCli::cleanup()
{
    m_drive.reset();
    m_dates.reset();
}

void TestCli::argumentsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown option, named as typed")
        << words("--bogus") << "folvik: unknown option '--bogus'; try 'folvik --help'.";
    QTest::newRow("unknown option with a value") << words("--bogus=1 --verify") << "folvik: unknown option '--bogus';";
    QTest::newRow("unknown short option") << words("-x") << "folvik: unknown option '-x';";
    QTest::newRow("a Qt option with an action")
        << words("--verify -style Fusion") << "folvik: unknown option '-style';";
    QTest::newRow("value after an option that takes none") << words("--details=1 --verify") << "Try 'folvik --help'.";
    QTest::newRow("folder to open that does not exist") << words("x") << "folvik: x: No such file or directory.";
    QTest::newRow("empty folder to open") << QStringList{QString()} << "folvik: an empty name is no folder to open.";
    QTest::newRow("device to open") << words("/dev/null")
                                    << "folvik: /dev/null: the window lists no hidden file, device";
    QTest::newRow("procfs folder to open") << words("/proc") << "folvik: /proc: not on any drive.";
    QTest::newRow("two folders to open") << words(". /") << "folvik: the window opens one folder, not 2";
    QTest::newRow("empty drive or path") << QStringList{"--verify", QString()} << "folvik: an empty DRIVE-OR-PATH";
    QTest::newRow("missing path on a drive")
        << words("--verify C:\\folvik-nowhere") << "folvik: C:\\folvik-nowhere: No such file or directory.";
    QTest::newRow("procfs is on no drive") << words("--verify /proc/self") << "folvik: /proc/self: not on any drive.";
    QTest::newRow("sysfs is on no drive") << words("--verify /sys/kernel") << "folvik: /sys/kernel: not on any drive.";
    QTest::newRow("details without verify") << words("--details") << "folvik: --details goes with --verify.";
    QTest::newRow("details with dates") << words("--dates --details a.txt") << "folvik: --details goes with --verify.";
    QTest::newRow("details and json") << words("--verify --details --json") << "cannot be combined";
    QTest::newRow("verify and dates") << words("--verify --dates") << "cannot be combined";
    QTest::newRow("two drives") << words("--verify C: T:") << "--verify takes one drive or path, not 2.";
    QTest::newRow("dates without files") << words("--dates") << "--dates needs at least one FILE.";
    QTest::newRow("drives with an operand") << words("--drives C:") << "--drives takes no operand";
    QTest::newRow("drives and verify") << words("--drives --verify") << "--drives cannot be combined with --verify.";
    QTest::newRow("drives with details") << words("--drives --details") << "--details goes with --verify.";
    QTest::newRow("brief without drives") << words("--verify --brief") << "folvik: --brief goes with --drives.";
    QTest::newRow("brief and json") << words("--drives --brief --json") << "--brief and --json cannot be combined.";
    QTest::newRow("drive A refused") << words("--verify A:") << "folvik: Go on a hard drive !";
    QTest::newRow("drive B refused, lower case") << words("--verify b:\\x") << "folvik: Go on a hard drive !";
    QTest::newRow("drive with no volume") << words("--verify Y:") << "folvik: no drive Y: on this machine.";
    QTest::newRow("missing path") << words("--verify nowhere") << "folvik: nowhere: No such file or directory.";
}

// --drives lists the machine's drives, the test's own T: among them; a
// network drive whose server is gone is listed as not answering, and costs
// the program only the sizes' time limit, not the volume's silence.
void TestCli::drivesListsEveryDriveAndASilentOneAsNotAnswering()
{
    if (const auto reason = whyNoDeadDrive())
        QSKIP(qPrintable(*reason));
    QTemporaryDir base;
    QProcess process;
    const QByteArray mountPoint = mountPointIn(base);
    DeadNetworkDrive dead(mountPoint);
    if (!dead.isOpen())
        QSKIP("/dev/fuse cannot be opened here");
    if (dead.letter() == '\0')
        QSKIP("no drive letter left for one more volume");
    process.setProcessEnvironment(childEnvironment(*m_drive));
    process.setChildProcessModifier(dead.mountInChild());
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(FOLVIK_BINARY), words("--drives --json"));
    const Outcome outcome = finish(process);
    const qint64 took = clock.elapsed();
    QCOMPARE(outcome.status, 0);
    QVERIFY2(took < 8000, qPrintable(QString::number(took))); // the sizes' limit is a second; the volume never answers
    // The silent drive is found by its mount point: its letter depends on the
    // volumes mounted at the program's start, which other tests may change.
    QMap<QString, QJsonObject> byLetter;
    QMap<QString, QJsonObject> byMountPoint;
    for (const QByteArray &line : outcome.out.split('\n')) {
        if (!line.isEmpty()) {
            const QJsonObject drive = QJsonDocument::fromJson(line).object();
            byLetter.insert(drive.value(QStringLiteral("drive")).toString(), drive);
            byMountPoint.insert(drive.value(QStringLiteral("mountPoint")).toString(), drive);
        }
    }
    const QJsonObject root = byLetter.value(QStringLiteral("C:"));
    QCOMPARE(root.value(QStringLiteral("mountPoint")).toString(), QStringLiteral("/"));
    QVERIFY(root.value(QStringLiteral("answering")).toBool());
    QVERIFY(root.value(QStringLiteral("size")).toDouble() > 0);
    const QJsonObject test = byLetter.value(QStringLiteral("T:"));
    QCOMPARE(test.value(QStringLiteral("mountPoint")).toString(), QFile::decodeName(m_drive->host()));
    const QJsonObject silent = byMountPoint.value(QFile::decodeName(mountPoint));
    QVERIFY(QRegularExpression(QStringLiteral("^[D-Z]:$"))
                .match(silent.value(QStringLiteral("drive")).toString())
                .hasMatch());
    QCOMPARE(silent.value(QStringLiteral("kind")).toString(), QStringLiteral("network"));
    QCOMPARE(silent.value(QStringLiteral("label")).toString(), QStringLiteral("dead"));
    QCOMPARE(silent.value(QStringLiteral("answering")).toBool(true), false);
    QVERIFY(silent.value(QStringLiteral("size")).isNull());
    dead.closeConnection();
}

void TestCli::drivesWithAVolumeInsideADeadOne_data()
{
    // Each line pattern must match a line of the output: "%" stands for the inner
    // volume's mount point, "&" for the dead one's and "@" for its letter (any:
    // it depends on the volumes mounted at the program's start, which other
    // tests may change; the mount point names the line).
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("linePatterns");
    QTest::addColumn<bool>("asksNoVolume");
    QTest::newRow("table: both volumes not answering")
        << words("--drives")
        << QStringList{"^[D-Z]:\\s+ramdisk\\s+%\\s+tmpfs\\s+not answering$",
                       "^@:\\s+network\\s+dead\\s+&\\s+fuse.sshfs\\s+not answering$"}
        << false;
    QTest::newRow("JSON: the inner volume not answering")
        << words("--drives --json") << QStringList{"^\\{\"answering\":false,.*\"mountPoint\":\"%\","} << false;
    QTest::newRow("brief: letters and mount points, no volume asked")
        << words("--drives --brief") << QStringList{"^[D-Z]:\t%$", "^@:\t&$", "^C:\t/$"} << true;
}

// A healthy volume mounted inside a volume whose server is gone: every look
// at its mount point waits on the dead server. --drives reads and probes in
// a helper process under short limits, so it still ends, the two volumes
// shown as not answering; --drives --brief asks neither of them anything.
void TestCli::drivesWithAVolumeInsideADeadOne()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, linePatterns);
    QFETCH(bool, asksNoVolume);
    if (const auto reason = whyNoDeadDrive())
        QSKIP(qPrintable(*reason));
    QTemporaryDir base;
    QProcess process;
    const QByteArray mountPoint = mountPointIn(base);
    QVERIFY(QDir().mkdir(QFile::decodeName(mountPoint + "/inner")));
    DeadNetworkDrive dead(mountPoint, "inner");
    if (!dead.isOpen())
        QSKIP("/dev/fuse cannot be opened here");
    if (dead.letter() == '\0')
        QSKIP("no drive letter left for one more volume");
    QProcessEnvironment environment = childEnvironment(*m_drive);
    environment.remove(QStringLiteral("FOLVIK_TEST_DRIVE")); // the machine's drives, read by the program alone
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier(dead.mountInChild());
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(FOLVIK_BINARY), arguments);
    const Outcome outcome = finish(process);
    const qint64 took = clock.elapsed();
    if (outcome.status == DeadNetworkDrive::CannotMount)
        QSKIP("this machine refuses a FUSE mount in a mount namespace of its own");
    QCOMPARE(outcome.status, 0);
    QVERIFY2(took < 8000, qPrintable(QString::number(took))); // a second for the probes, one for the sizes
    const QStringList lines = QString::fromUtf8(outcome.out).split(u'\n');
    for (QString pattern : linePatterns) {
        pattern.replace(u'%', QRegularExpression::escape(QFile::decodeName(mountPoint + "/inner")))
            .replace(u'&', QRegularExpression::escape(QFile::decodeName(mountPoint)))
            .replace(u'@', QStringLiteral("[D-Z]"));
        QVERIFY2(!lines.filter(QRegularExpression(pattern)).isEmpty(), qPrintable(pattern + u'\n' + outcome.out));
    }
    if (asksNoVolume)
        QCOMPARE(dead.requestsHeld(), 0);
    dead.closeConnection();
}

void TestCli::lettersForThisRunAreSaidOnce_data()
{
    // "%" stands for a file of this machine.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output"); // a line of it
    QTest::addColumn<int>("notices");
    QTest::newRow("--drives") << words("--drives") << 0 << QByteArray("C: ") << 1;
    QTest::newRow("--drives --json") << words("--drives --json") << 0
                                     << QByteArray("{\"answering\":true,\"drive\":\"C:\"") << 1;
    QTest::newRow("--drives --brief, which changes no letter, says nothing")
        << words("--drives --brief") << 0 << QByteArray("C:\t/") << 0;
    QTest::newRow("--dates") << words("--dates %") << 0 << QByteArray(" Created") << 1;
    QTest::newRow("--verify of a path that is missing")
        << words("--verify C:\\folvik-nowhere") << 2 << QByteArray() << 1;
}

// A damaged file of letters: the command still acts, and its drive table,
// read in a helper process whose standard error goes nowhere, still says
// once that the letters hold for this run only, and why.
void TestCli::lettersForThisRunAreSaidOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(int, notices);
    QTemporaryDir state;
    QVERIFY(QDir(state.path()).mkpath(QStringLiteral("folvik")));
    QFile letters(state.filePath(QStringLiteral("folvik/drive-letters")));
    QVERIFY(letters.open(QIODevice::WriteOnly));
    letters.write("not a file of drive letters\n");
    letters.close();
    const QString file = state.filePath(QStringLiteral("file.txt"));
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    arguments.replaceInStrings(QStringLiteral("%"), file);
    QProcess process;
    QProcessEnvironment environment = childEnvironment(*m_drive);
    environment.remove(QStringLiteral("FOLVIK_TEST_DRIVE")); // the table read by the helper alone
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FOLVIK_BINARY), arguments);
    const Outcome outcome = finish(process);
    QCOMPARE(outcome.status, status);
    QVERIFY2(outcome.out.startsWith(output) || outcome.out.contains('\n' + output), outcome.out.constData());
    // Named whole, as the helper found it: the file and what is wrong with it.
    const QByteArray notice = "folvik: drive letters are given for this run only: "
        + QFile::encodeName(letters.fileName()) + " is damaged.\n";
    QCOMPARE(outcome.err.count("folvik: drive letters are given for this run only: "), notices);
    QCOMPARE(outcome.err.count(notice), notices);
    if (status == 0)
        QCOMPARE(outcome.err.count('\n'), notices);
}

// Bad arguments get one line on standard error, nothing on standard output,
// and exit status 2.
void TestCli::argumentsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    const Outcome outcome = runFolvik(*m_drive, arguments);
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(outcome.err.count('\n'), 1);
    QVERIFY2(outcome.err.contains(error.toUtf8()), outcome.err.constData());
}

void TestCli::missingDriveIsWordedAlikeInEveryMode_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("verify, the drive") << words("--verify Y:");
    QTest::newRow("verify, lower case") << words("--verify y:\\");
    QTest::newRow("verify, a folder on it") << words("--verify Y:\\docs");
    QTest::newRow("dates") << words("--dates Y:\\a.txt");
    QTest::newRow("dates, slash after the letter") << words("--dates Y:/docs/a.txt");
    QTest::newRow("dates as JSON") << words("--dates --json y:\\a.txt");
    QTest::newRow("window, the drive's root") << words("Y:\\");
    QTest::newRow("window, the drive") << words("y:");
    QTest::newRow("window, a folder on it") << words("Y:/docs");
}

// A drive letter that no volume stands for is said in the same words
// whatever the mode, the window's included (tst_mainwindow).
void TestCli::missingDriveIsWordedAlikeInEveryMode()
{
    QFETCH(QStringList, arguments);

    const Outcome outcome = runFolvik(*m_drive, arguments);
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(QString::fromUtf8(outcome.err), QStringLiteral("folvik: %1\n").arg(sys::noSuchDriveText('Y')));
    QCOMPARE(sys::noSuchDriveText('y'), QStringLiteral("no drive Y: on this machine."));
}

void TestCli::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("version") << "--version" << QByteArray("folvik 1.2\n");
    QTest::newRow("version, -V as GNU tools spell it") << "-V" << QByteArray("folvik 1.2\n");
    QTest::newRow("version, -v as before") << "-v" << QByteArray("folvik 1.2\n");
    QTest::newRow("version: copyright") << "--version" << QByteArray("\nCopyright (C) 2026 Folvik developers.\n");
    QTest::newRow("version: licence") << "--version"
                                      << QByteArray("\nLicense GPL-3.0-or-later: GNU GPL version 3 or later");
    QTest::newRow("help") << "--help" << QByteArray("  --verify ");
    QTest::newRow("help, short") << "-h" << QByteArray("  --dates ");
    QTest::newRow("help lists --help-all") << "--help" << QByteArray("  --help-all ");
    QTest::newRow("help: a usage line per mode")
        << "--help"
        << QByteArray("Usage: folvik [QT-OPTION...] [FOLDER | FILE]\n"
                      "       folvik --verify [--details | --json] [DRIVE-OR-PATH]\n"
                      "       folvik --dates [--json] FILE...\n");
    QTest::newRow("help: where to report bugs") << "--help" << QByteArray("\nReport bugs at https://folvik.org/.\n");
    QTest::newRow("help: the program's own voice") << "--help" << QByteArray("  -h, --help  ");
    QTest::newRow("help-all: the program's options") << "--help-all" << QByteArray("  --verify ");
    QTest::newRow("help-all: Qt's options") << "--help-all" << QByteArray("\n  -style STYLE ");
}

void TestCli::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, expected);

    const Outcome outcome = runFolvik(*m_drive, {option});
    QCOMPARE(outcome.status, 0);
    QVERIFY2(outcome.out.contains(expected), outcome.out.constData());
    QCOMPARE(outcome.err, QByteArray());
}

void TestCli::windowWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("only the end of options") << words("--");
    QTest::newRow("a Qt option with its value") << words("-style Fusion");
    QTest::newRow("a Qt option with = and its value") << words("-style=Fusion");
    QTest::newRow("a Qt option with two dashes") << words("--platform xcb");
    QTest::newRow("a Qt option without value") << words("-reverse");
    QTest::newRow("a folder to start in") << words("docs");
    QTest::newRow("a folder as a drive path, and a Qt option") << words("-geometry 640x480+0+0 C:\\");
    QTest::newRow("a folder named like an option, after --") << QStringList{"--", "-verify"};
    QTest::newRow("a folder as a drive path with /") << words("t:/docs/");
    QTest::newRow("a folder with a name's backslash, as the window shows it") << words("T:\\back\\x5Cslash");
}

// Qt's own options and a folder ask for the window; with no display the
// program says so in one line and ends with status 2, where Qt would abort.
void TestCli::windowWithoutDisplay()
{
    QFETCH(QStringList, arguments);

    m_drive->makeDir("docs");
    m_drive->makeDir("-verify");
    m_drive->makeDir("back\\slash");
    const Outcome outcome = runFolvik(*m_drive, arguments);
    QCOMPARE(outcome.err,
             QByteArray("folvik: cannot open the window: no display (DISPLAY and WAYLAND_DISPLAY are not set). The "
                        "command line needs none: see folvik --help.\n"));
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.out, QByteArray());
}

// A platform without a screen opens the window with Qt's options: the program
// stays up, showing it, until it is closed.
void TestCli::qtOptionsOpenTheWindow()
{
    m_drive->makeDir("docs");
    QProcess process;
    startFolvik(process, *m_drive, words("-platform offscreen -style Fusion -qwindowtitle Folvik docs"));
    QVERIFY(process.waitForStarted());
    QVERIFY2(!process.waitForFinished(2000), process.readAllStandardError().constData());
    process.kill();
    process.waitForFinished();
    QVERIFY2(!process.readAllStandardError().contains("folvik:"), "the window should open without complaint");
}

void TestCli::outputToAFullDisk_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("statusWhenWritten");

    QTest::newRow("version") << words("--version") << 0;
    QTest::newRow("help") << words("--help") << 0;
    QTest::newRow("help with Qt's options") << words("--help-all") << 0;
    QTest::newRow("dates") << words("--dates a.txt") << 0;
    QTest::newRow("dates, one file missing") << words("--dates a.txt missing.txt") << 2;
    QTest::newRow("verify") << words("--verify VOLUME") << 0;
    QTest::newRow("verify, details") << words("--verify --details VOLUME") << 0;
    QTest::newRow("verify, JSON") << words("--verify --json VOLUME") << 0;
}

// Output that cannot be written is a failure, said on standard error, as
// coreutils say it, whatever the command would have returned.
void TestCli::outputToAFullDisk()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, statusWhenWritten);
    const bool onOwnVolume = arguments.contains(QStringLiteral("VOLUME"));
    if (const auto reason = whyNoOwnVolume(); reason && onOwnVolume)
        QSKIP(qPrintable(*reason));

    buildVotingTree(*m_drive);
    QTemporaryDir mountPoint;
    const OwnVolume volume(QFile::encodeName(mountPoint.path()), paris(2024, 3, 5, 9, 30));
    arguments.replaceInStrings(QStringLiteral("VOLUME"), mountPoint.path());
    const OwnVolume *mounted = onOwnVolume ? &volume : nullptr;

    const Outcome written = runWithOwnVolume(*m_drive, mounted, arguments);
    if (onOwnVolume && written.status == OwnVolume::CannotMount)
        QSKIP("this machine refuses a tmpfs mount in a mount namespace of its own");
    QCOMPARE(written.status, statusWhenWritten);
    QVERIFY(!written.out.isEmpty());

    const Outcome lost = runWithOwnVolume(*m_drive, mounted, arguments, QStringLiteral("/dev/full"));
    QCOMPARE(lost.status, 4);
    QVERIFY2(lost.err.endsWith("folvik: write error: No space left on device\n"), lost.err.constData());
    QCOMPARE(lost.err.count('\n'), written.err.count('\n') + 1);
}

// A link to a folder on another volume surveys the volume the link leads to,
// as df and the window follow it, not the volume that holds the link.
void TestCli::verifyFollowsALinkToItsVolume()
{
    if (const auto reason = whyNoOwnVolume())
        QSKIP(qPrintable(*reason));
    QTemporaryDir mountPoint;
    const OwnVolume volume(QFile::encodeName(mountPoint.path()), paris(2024, 3, 5, 9, 30));
    m_drive->makeLink("elsewhere", volume.mountPoint());

    const Outcome direct = runWithOwnVolume(*m_drive, &volume, {"--verify", mountPoint.path()});
    if (direct.status == OwnVolume::CannotMount)
        QSKIP("this machine refuses a tmpfs mount in a mount namespace of its own");
    QCOMPARE(direct.err, QByteArray());
    QCOMPARE(direct.status, 0);
    QVERIFY2(direct.out.contains(" is probably : Tuesday 05/03/2024\n"), direct.out.constData());
    const QByteArray linkAsDrivePath = machineDrivePath(m_drive->host("elsewhere"));
    QVERIFY(!linkAsDrivePath.isEmpty());
    for (const QString &link : {QStringLiteral("elsewhere"), QFile::decodeName(linkAsDrivePath)}) {
        const Outcome followed = runWithOwnVolume(*m_drive, &volume, {"--verify", link});
        QCOMPARE(followed.err, QByteArray());
        QCOMPARE(followed.out, direct.out);
        QCOMPARE(followed.status, 0);
    }
}

void TestCli::datesAsTheWindowShowsThem_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<QByteArray>>("drivePaths");
    QTest::addColumn<bool>("headers");

    QTest::newRow("one file, relative") << QStringList{"docs/b.txt"} << QList<QByteArray>{"T:\\docs\\b.txt"} << false;
    QTest::newRow("dot and dot-dot by name")
        << QStringList{"./docs/../a.txt"} << QList<QByteArray>{"T:\\a.txt"} << false;
    QTest::newRow("two files, each after its drive path")
        << QStringList{"a.txt", "docs/c.txt"} << QList<QByteArray>{"T:\\a.txt", "T:\\docs\\c.txt"} << true;
    QTest::newRow("drive path") << QStringList{"t:\\docs\\c.txt"} << QList<QByteArray>{"T:\\docs\\c.txt"} << false;
    QTest::newRow("before 1980: unknown") << QStringList{"1970.txt"} << QList<QByteArray>{"T:\\1970.txt"} << false;
    QTest::newRow("link, not its target") << QStringList{"link"} << QList<QByteArray>{"T:\\link"} << false;
}

// The three lines of each file equal the window's labels for the same file.
void TestCli::datesAsTheWindowShowsThem()
{
    QFETCH(QStringList, files);
    QFETCH(QList<QByteArray>, drivePaths);
    QFETCH(bool, headers);

    buildVotingTree(*m_drive);
    m_drive->makeFile("1970.txt");
    m_drive->setTimes("1970.txt", QDateTime::fromSecsSinceEpoch(86400), QDateTime::fromSecsSinceEpoch(86400));
    m_drive->makeLink("link", "a.txt");
    m_drive->setTimes("link", paris(2025, 7, 14, 14, 7, 3), paris(2025, 7, 14, 16, 0));

    QStringList expected;
    for (const QByteArray &path : drivePaths) {
        if (headers)
            expected << QString::fromUtf8(path);
        for (const QString &line : filedates::DateLines(stampsOf(*m_drive, path), m_dates->formats))
            expected << line;
        expected << QString();
    }
    expected.removeLast(); // the blank line goes between files only

    const Outcome outcome = runFolvik(*m_drive, QStringList{"--dates"} + files);
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.status, 0);
    QCOMPARE(QString::fromUtf8(outcome.out).split(u'\n'), expected + QStringList{QString()});
}

void TestCli::datesOfMissingFilesFailButOthersPrint()
{
    buildVotingTree(*m_drive);
    const Outcome outcome = runFolvik(*m_drive, words("--dates missing.txt docs Y:\\a.txt a.txt"));
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.err,
             QByteArray("folvik: missing.txt: No such file or directory.\n"
                        "folvik: docs: is a folder; --dates reads files.\n"
                        "folvik: no drive Y: on this machine.\n"));
    QVERIFY(outcome.out.startsWith("T:\\a.txt\n Created       : "));
    QVERIFY(outcome.out.contains(" Last accessed : Tuesday   05/03/2024 09:30:00\n"));
}

// One object per file and line: the window's texts, and the stamps in ISO 8601
// with the offset in force at each instant (Paris: +01:00 in March, +02:00 in July).
void TestCli::datesAsJsonReadBack()
{
    buildVotingTree(*m_drive);
    m_drive->makeFile("summer");
    m_drive->setTimes("summer", paris(2025, 7, 14, 14, 7, 3), paris(2025, 7, 14, 16, 0));
    const Outcome outcome = runFolvik(*m_drive, words("--dates --json a.txt summer"));
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.status, 0);
    const QList<QByteArray> lines = outcome.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QJsonParseError error;
    const QJsonObject a = QJsonDocument::fromJson(lines[0], &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(a[u"file"].toString(), u"a.txt");
    QCOMPARE(a[u"drivePath"].toString(), u"T:\\a.txt");
    QCOMPARE(QByteArray::fromBase64(a[u"hostPathBytes"].toString().toLatin1()), m_drive->host("a.txt"));
    const auto table = filedates::dateTable(stampsOf(*m_drive, "T:\\a.txt"), m_dates->formats);
    QCOMPARE(a[u"lastAccessed"][u"text"].toString(), table[filedates::dkAccessed].text());
    QCOMPARE(a[u"lastAccessed"][u"time"].toString(), u"2024-03-05T09:30:00.0000000+01:00");
    const QJsonObject summer = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(summer[u"lastAccessed"][u"time"].toString(), u"2025-07-14T14:07:03.0000000+02:00");
    QCOMPARE(summer[u"modified"][u"time"].toString(), u"2025-07-14T16:00:00.0000000+02:00");
    QCOMPARE(summer[u"modified"][u"text"].toString(), u"Monday    14/07/2025 16:00:00");
}

void TestCli::verifyPrintsOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("drive letter") << words("--verify T:");
    QTest::newRow("drive letter as --verify=T:") << words("--verify=T:");
    QTest::newRow("lower-case drive path of a folder") << words("--verify t:\\docs");
    QTest::newRow("host path of a folder on the drive") << QStringList{"--verify", "docs"};
    QTest::newRow("the drive of the current folder") << words("--verify");
}

// The result message's words on one line; no progress when standard error is
// not a terminal.
void TestCli::verifyPrintsOneLine()
{
    QFETCH(QStringList, arguments);

    buildVotingTree(*m_drive);
    const Outcome outcome = runFolvik(*m_drive, arguments);
    QCOMPARE(outcome.err, QByteArray());
    QVERIFY(outcome.out.startsWith(TuesdayLine));
    QCOMPARE(outcome.out, verifyLinesHere(*m_drive));
    QCOMPARE(outcome.status, 0);
}

void TestCli::verifyAddsTheDoubtLine()
{
    buildVotingTree(*m_drive);
    for (const QByteArray name : {"f1", "f2", "f3", "f4"}) {
        m_drive->makeFile(name);
        m_drive->setTimes(name, paris(2099, 1, 2), paris(2020, 1, 1));
    }
    const Outcome outcome = runFolvik(*m_drive, words("--verify T:"));
    QCOMPARE(outcome.status, 0);
    const QList<QByteArray> lines = outcome.out.split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], "The date of your last virus detection, on disk T, is probably : Friday 02/01/2099");
    QCOMPARE(lines[1], "Read between 12:00 and 12:15, 100 % of that day's votes.");
    QVERIFY2(lines[2].startsWith("This date is in the future"), lines[2].constData());
}

// Without an operand, --verify walks the drive of the current folder; a
// folder on no drive (procfs) is refused as the same folder named is, never
// taken for C:.
void TestCli::verifyRefusesACurrentFolderOnNoDrive()
{
    QProcess process;
    process.setProcessEnvironment(childEnvironment(*m_drive));
    process.setWorkingDirectory(QStringLiteral("/proc"));
    process.start(QStringLiteral(FOLVIK_BINARY), words("--verify"));
    const Outcome outcome = finish(process);
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(outcome.err, QByteArray("folvik: /proc (the current folder): not on any drive.\n"));
}

void TestCli::verifyDetails()
{
    buildVotingTree(*m_drive);
    const Outcome outcome = runFolvik(*m_drive, words("--verify --details T:"));
    QCOMPARE(outcome.status, 0);
    const QByteArray expected =
        verifyLinesHere(*m_drive) + '\n' + report::detailsText(reportHere(*m_drive)).toUtf8() + '\n';
    QVERIFY2(outcome.out.startsWith(expected), outcome.out.constData());
    QVERIFY(outcome.out.mid(expected.size()).startsWith("Seconds: "));
    QVERIFY(outcome.out.contains("Entries: 5\n"));
}

// The JSON object, read back, holds what the survey computed here holds.
void TestCli::verifyJsonIsTheSurvey()
{
    buildVotingTree(*m_drive);
    m_drive->makeFile("docs/zero");
    m_drive->setTimes("docs/zero", QDateTime::fromSecsSinceEpoch(0), QDateTime::fromSecsSinceEpoch(0));
    const Outcome outcome = runFolvik(*m_drive, words("--verify --json T:"));
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(outcome.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);

    const report::RankedReport here = reportHere(*m_drive);
    QCOMPARE(json[u"drive"].toString(), u"T:");
    QCOMPARE(json[u"driveRoot"].toString(), u"T:\\");
    QCOMPARE(json[u"hostPath"].toString(), QFile::decodeName(m_drive->host()));
    QCOMPARE(QByteArray::fromBase64(json[u"hostPathBytes"].toString().toLatin1()), m_drive->host());
    QCOMPARE(json[u"date"].toString(), u"2024-03-05");
    QCOMPARE(json[u"dateText"].toString(), u"05/03/2024");
    QCOMPARE(json[u"weekday"].toString(), u"Tuesday");
    QCOMPARE(json[u"votes"].toInteger(), 3);
    QCOMPARE(json[u"totalVotes"].toInteger(), here.totalVotes);
    QCOMPARE(json[u"doubt"].toString(), here.doubts.join(u' '));
    QCOMPARE(json[u"accessTimesRecorded"].toBool(), here.accessTimesRecorded);
    QCOMPARE(json[u"entries"].toInteger(), here.entries);
    QCOMPARE(json[u"folders"].toInteger(), here.folders);
    QCOMPARE(json[u"unreadableFolders"].toInteger(), here.unreadableFolders);
    QCOMPARE(json[u"entriesWithoutTime"].toInteger(), here.entriesWithoutTime);
    QCOMPARE(json[u"entriesWithoutTime"].toInteger(), 1);
    QVERIFY(json[u"seconds"].toDouble(-1) >= 0);

    const QJsonArray top = json[u"topDates"].toArray();
    QCOMPARE(top.size(), qsizetype(here.ranked.size()));
    for (qsizetype i = 0; i < top.size(); ++i) {
        const report::RankedDate &votes = here.ranked[std::size_t(i)];
        QCOMPARE(top[i][u"dateText"].toString(), votes.text);
        QCOMPARE(top[i][u"date"].toString(), votes.date.toString(Qt::ISODate));
        QCOMPARE(top[i][u"votes"].toInteger(), votes.votes);
    }
}

void TestCli::nothingToCount_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("line") << "";
    QTest::newRow("details") << "--details";
    QTest::newRow("json") << "--json";
}

// Folders alone do not vote: exit status 1, and the message or a JSON object without a date.
void TestCli::nothingToCount()
{
    QFETCH(QString, output);

    m_drive->makeDir("empty");
    QStringList arguments{"--verify", "T:"};
    if (!output.isEmpty())
        arguments << output;
    const Outcome outcome = runFolvik(*m_drive, arguments);
    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.err, QByteArray());
    if (output == u"--json") {
        const QJsonObject json = QJsonDocument::fromJson(outcome.out).object();
        QVERIFY(json[u"date"].isNull());
        QCOMPARE(json[u"folders"].toInteger(), 2);
    } else {
        QVERIFY(outcome.out.startsWith("No file with a last-access date was found on disk T.\n"));
    }
}

// Ctrl+C: the program pauses itself just before the walk (a test-only
// variable), receives SIGINT while paused, and ends the walk with status 130.
void TestCli::interruptedWalkEndsWith130()
{
    buildVotingTree(*m_drive);
    QProcess process;
    QProcessEnvironment environment = childEnvironment(*m_drive);
    environment.insert(QStringLiteral("FOLVIK_TEST_PAUSE_BEFORE_WALK"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FOLVIK_BINARY), words("--verify --json T:"));
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(isStopped(process.processId()), 30000);
    QCOMPARE(kill(pid_t(process.processId()), SIGINT), 0);
    QCOMPARE(kill(pid_t(process.processId()), SIGCONT), 0);

    const Outcome outcome = finish(process);
    QCOMPARE(outcome.status, 130);
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(outcome.err, QByteArray("folvik: interrupted.\n"));
}

void TestCli::interruptLeavesTheSurveyHeldByADeadVolume_data()
{
    QTest::addColumn<SignalTarget>("target");
    QTest::newRow("SIGINT to the program") << SignalTarget::Program;
    QTest::newRow("Ctrl+C on a terminal: SIGINT to the process group") << SignalTarget::ProcessGroup;
}

// A walk thread held by a volume whose server is gone cannot be stopped, nor
// killed: on Ctrl+C the program still ends at once with status 130, leaving
// its survey's process behind, which ends once the volume answers.
void TestCli::interruptLeavesTheSurveyHeldByADeadVolume()
{
    QFETCH(SignalTarget, target);
    if (const auto reason = whyNoDeadDrive())
        QSKIP(qPrintable(*reason));
    QTemporaryDir base;
    QProcess process;
    DeadNetworkDrive dead(mountPointIn(base)); // after the process: the connection closes first, whatever fails
    const Held held = startHeldByDeadDrive(process, *m_drive, dead);
    if (const auto reason = whySkipped(held))
        QSKIP(qPrintable(*reason));
    QCOMPARE(held, Held::Yes);
    const QList<qint64> survey = childrenOf(process.processId());
    QCOMPARE(survey.size(), 1);
    // fork() was called with no other thread running, and the program waits without one.
    QCOMPARE(threadsOf(process.processId()), 1);

    QElapsedTimer clock;
    clock.start();
    const pid_t program = pid_t(process.processId());
    QCOMPARE(kill(target == SignalTarget::Program ? program : -program, SIGINT), 0);
    QVERIFY2(process.waitForFinished(3000), "the program did not end within 3 s of SIGINT");
    qInfo("The program ended %lld ms after SIGINT.", clock.elapsed());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.readAllStandardError(), QByteArray("folvik: interrupted.\n"));

    QVERIFY2(isAlive(survey[0]), "the survey's process should still be held by the volume");
    dead.closeConnection(); // the volume answers at last: every request fails
    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(survey[0]), 10000);
}

void TestCli::surveyProcessKilledGivesNoResult_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("SIGKILL") << int(SIGKILL) << QByteArray("its process was killed by signal 9 ");
    QTest::newRow("SIGINT, not from the program") << int(SIGINT) << QByteArray("its process was killed by signal 2 ");
    QTest::newRow("SIGTERM, not from the program")
        << int(SIGTERM) << QByteArray("its process was killed by signal 15 ");
}

// A survey's process that dies before its outcome, or stops at a request the
// program did not make, is a failure (status 3), never a result and never
// the user's Ctrl+C (130).
void TestCli::surveyProcessKilledGivesNoResult()
{
    QFETCH(int, signal);
    QFETCH(QByteArray, reason);
    if (const auto reason = whyNoDeadDrive())
        QSKIP(qPrintable(*reason));
    QTemporaryDir base;
    QProcess process;
    DeadNetworkDrive dead(mountPointIn(base));
    const Held held = startHeldByDeadDrive(process, *m_drive, dead);
    if (const auto reason = whySkipped(held))
        QSKIP(qPrintable(*reason));
    QCOMPARE(held, Held::Yes);
    const QList<qint64> survey = childrenOf(process.processId());
    QCOMPARE(survey.size(), 1);

    QCOMPARE(kill(pid_t(survey[0]), signal), 0);
    dead.closeConnection(); // frees the held request, so that the signal takes effect
    const Outcome outcome = finish(process);
    QCOMPARE(outcome.status, 3);
    QCOMPARE(outcome.out, QByteArray());
    QVERIFY2(outcome.err.startsWith("folvik: the survey ended without a result: " + reason), outcome.err.constData());
    QCOMPARE(outcome.err.count('\n'), 1);
}

void TestCli::interruptWhileResolvingOnADeadVolume_data()
{
    // "@" stands for the dead drive's letter, "%" for its mount point.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--dates, a drive path") << QStringList{"--dates", "@:\\report.txt"};
    QTest::newRow("--dates, a host path") << QStringList{"--dates", "%/report.txt"};
    QTest::newRow("--dates --json, with a file on a healthy drive first")
        << QStringList{"--dates", "--json", "/", "@:/report.txt"};
    QTest::newRow("--verify, a folder by drive path") << QStringList{"--verify", "@:\\docs"};
    QTest::newRow("--verify, a folder by host path") << QStringList{"--verify", "%/docs"};
}

// The operand is resolved (stat, realpath, its drive) in a helper process:
// on a volume whose server is gone the program still ends at Ctrl+C, within
// a second, with status 130 and no result, the helper left behind.
void TestCli::interruptWhileResolvingOnADeadVolume()
{
    QFETCH(QStringList, arguments);
    if (const auto reason = whyNoDeadDrive())
        QSKIP(qPrintable(*reason));
    QTemporaryDir base;
    QProcess process;
    const QByteArray mountPoint = mountPointIn(base);
    DeadNetworkDrive dead(mountPoint);
    for (QString &argument : arguments)
        argument.replace(u'%', QFile::decodeName(mountPoint));
    const Held held = startHeldByDeadDrive(process, *m_drive, dead, arguments);
    if (const auto reason = whySkipped(held))
        QSKIP(qPrintable(*reason));
    QCOMPARE(held, Held::Yes);
    const QList<qint64> helper = childrenOf(process.processId());
    QCOMPARE(helper.size(), 1);
    QCOMPARE(threadsOf(process.processId()), 1); // the program itself asks no volume

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(kill(-pid_t(process.processId()), SIGINT), 0); // Ctrl+C on a terminal: the foreground group
    QVERIFY2(process.waitForFinished(1000), "the program did not end within 1 s of Ctrl+C");
    qInfo("The program ended %lld ms after SIGINT.", clock.elapsed());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.readAllStandardError(), QByteArray("folvik: interrupted.\n"));
    QVERIFY2(isAlive(helper[0]), "the helper should still be held by the volume");
    dead.closeConnection();
    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(helper[0]), 10000);
}

void TestCli::interruptWithAVolumeInsideADeadOne_data()
{
    // "%" stands for the inner volume's mount point; "+" for a file of a healthy drive.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--verify, the inner volume") << QStringList{"--verify", "%"};
    QTest::newRow("--dates, a file on a healthy drive") << QStringList{"--dates", "+"};
    QTest::newRow("--verify, a healthy drive") << QStringList{"--verify", "+"};
    QTest::newRow("--drives, the inner volume among the drives") << QStringList{"--drives"};
    QTest::newRow("--drives --json") << QStringList{"--drives", "--json"};
}

// A healthy volume mounted inside a volume whose server is gone: reading the
// drive table looks at its mount point through the dead one. It is read in
// the helper process, so Ctrl+C still ends the program within a second.
void TestCli::interruptWithAVolumeInsideADeadOne()
{
    QFETCH(QStringList, arguments);
    if (const auto reason = whyNoDeadDrive())
        QSKIP(qPrintable(*reason));
    QTemporaryDir base;
    QProcess process;
    const QByteArray mountPoint = mountPointIn(base);
    QVERIFY(QDir().mkdir(QFile::decodeName(mountPoint + "/inner")));
    QFile healthy(base.filePath(QStringLiteral("healthy.txt")));
    QVERIFY(healthy.open(QIODevice::WriteOnly));
    healthy.close();
    DeadNetworkDrive dead(mountPoint, "inner");
    for (QString &argument : arguments)
        argument.replace(u'%', QFile::decodeName(mountPoint + "/inner")).replace(u'+', healthy.fileName());
    const Held held = startHeldByDeadDrive(process, *m_drive, dead, arguments);
    if (const auto reason = whySkipped(held))
        QSKIP(qPrintable(*reason));
    QCOMPARE(held, Held::Yes);
    QCOMPARE(threadsOf(process.processId()), 1); // the program itself asks no volume

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(kill(-pid_t(process.processId()), SIGINT), 0);
    QVERIFY2(process.waitForFinished(1000), "the program did not end within 1 s of Ctrl+C");
    qInfo("The program ended %lld ms after SIGINT.", clock.elapsed());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.readAllStandardError(), QByteArray("folvik: interrupted.\n"));
}

void TestCli::helperProcessKilledGivesNoResult_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("--verify") << "--verify" << QByteArray("folvik: DRIVE-OR-PATH could not be resolved: ");
    QTest::newRow("--dates") << "--dates" << QByteArray("folvik: the files could not be looked up: ");
}

// A helper process killed by someone else before its answer gives status 3,
// never a result and never 130.
void TestCli::helperProcessKilledGivesNoResult()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, error);
    if (const auto reason = whyNoDeadDrive())
        QSKIP(qPrintable(*reason));
    QTemporaryDir base;
    QProcess process;
    DeadNetworkDrive dead(mountPointIn(base));
    const Held held = startHeldByDeadDrive(process, *m_drive, dead, {action, QStringLiteral("@:\\docs")});
    if (const auto reason = whySkipped(held))
        QSKIP(qPrintable(*reason));
    QCOMPARE(held, Held::Yes);
    const QList<qint64> helper = childrenOf(process.processId());
    QCOMPARE(helper.size(), 1);

    QCOMPARE(kill(pid_t(helper[0]), SIGKILL), 0);
    dead.closeConnection(); // frees the held request, so that the kill takes effect
    const Outcome outcome = finish(process);
    QCOMPARE(outcome.status, 3);
    QCOMPARE(outcome.out, QByteArray());
    QVERIFY2(outcome.err.startsWith(error + "its process was killed by signal 9 "), outcome.err.constData());
}

void TestCli::operandOnADriveThatDoesNotAnswer_data()
{
    // "@" stands for the dead drive's letter, "%" for its mount point.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("--verify, a folder by drive path")
        << QStringList{"--verify", "@:\\docs"} << "folvik: @:\\docs: Erreur E/S 21. Le lecteur @: ne répond pas.\n";
    QTest::newRow("--verify, a folder by host path")
        << QStringList{"--verify", "%/docs"} << "folvik: %/docs: Erreur E/S 21. Le lecteur @: ne répond pas.\n";
    QTest::newRow("--dates, a file by drive path")
        << QStringList{"--dates", "@:/report.txt"}
        << "folvik: @:/report.txt: Erreur E/S 21. Le lecteur @: ne répond pas.\n";
}

// An operand on a drive whose server is gone is refused once the drive's
// time limit is over, naming the operand and the drive: the helper process
// that met the silence sends it as a value, the program words it.
void TestCli::operandOnADriveThatDoesNotAnswer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    if (const auto reason = whyNoDeadDrive())
        QSKIP(qPrintable(*reason));
    qputenv("FOLVIK_TEST_ANSWER_TIME_LIMIT_MS", "1000");
    const auto unset = qScopeGuard([] { qunsetenv("FOLVIK_TEST_ANSWER_TIME_LIMIT_MS"); });
    QTemporaryDir base;
    QProcess process;
    const QByteArray mountPoint = mountPointIn(base);
    DeadNetworkDrive dead(mountPoint);
    for (QString &argument : arguments)
        argument.replace(u'%', QFile::decodeName(mountPoint));
    char letter = '\0';
    const Held held = startHeldByDeadDrive(process, *m_drive, dead, arguments, &letter);
    if (const auto reason = whySkipped(held))
        QSKIP(qPrintable(*reason));
    error.replace(u'@', QChar::fromLatin1(letter)).replace(u'%', QFile::decodeName(mountPoint));
    QCOMPARE(held, Held::Yes);
    const Outcome outcome = finish(process);
    dead.closeConnection(); // frees the helper left behind
    QCOMPARE(QString::fromUtf8(outcome.err), error);
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.out, QByteArray());
}

// A survey's process that cannot start its walk's thread (a machine out of
// threads) ends with a failure in its frame, which the program words like
// any failure of the survey: never a crash, and never the program's own
// code run on in the child after the exception.
void TestCli::surveyThatCannotStartItsThreadSaysWhy()
{
    QProcess process;
    QProcessEnvironment environment = childEnvironment(*m_drive);
    environment.insert(QStringLiteral("FOLVIK_TEST_NO_THREADS_IN_SURVEY"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FOLVIK_BINARY), words("--verify T:"));
    const Outcome outcome = finish(process);
    if (outcome.status == CannotRefuseThreads)
        QSKIP("this machine refuses a seccomp filter to a process");
    // Not enough memory: the thread could not be given its resources.
    QCOMPARE(outcome.err, "folvik: " + sys::ioErrorText(sys::win32::NotEnoughMemory).toUtf8() + '\n');
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.out, QByteArray());
}

void TestCli::namesTravelBetweenWindowAndPrompt_data()
{
    // Files made on drive T: (relative host paths: a "\\" is a byte of a name),
    // the operand typed (empty: the window's form of the first file), and
    // the file it names (empty: refused as naming two files).
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("named");
    const auto shownForm = [](const char *row, const QByteArray &file) {
        QTest::newRow(row) << QList<QByteArray>{file} << QString() << file;
    };
    shownForm("a name's backslash", "docs/back\\slash.txt");
    shownForm("a byte that is not UTF-8", "docs/caf\xe9.txt");
    shownForm("C0 controls", "docs/tab\tand newline\n");
    shownForm("a C1 control", "docs/next line \xc2\x85");
    shownForm("a bidirectional override", "docs/invoice\xe2\x80\xaetxt.exe");
    shownForm("the text \\x41 in a name", "docs/the text \\x41 itself");
    shownForm("a byte in a folder whose name reads like an escape", "docs/x41dir/caf\xe9.txt");
    QTest::newRow("/ as separator after the letter")
        << QList<QByteArray>{"docs/lower.txt"} << "T:/docs/lower.txt" << QByteArray("docs/lower.txt");
    QTest::newRow("lower-case escape") << QList<QByteArray>{"docs/caf\xe9.txt"} << "t:/docs/caf\\xe9.txt"
                                       << QByteArray("docs/caf\xe9.txt");
    const QString multiarch = QStringLiteral("T:\\lib\\x86_64-linux-gnu");
    QTest::newRow("plain reading exists: separators")
        << QList<QByteArray>{"lib/x86_64-linux-gnu"} << multiarch << QByteArray("lib/x86_64-linux-gnu");
    QTest::newRow("only the escape reading exists: a byte")
        << QList<QByteArray>{"lib\x86_64-linux-gnu"} << multiarch << QByteArray("lib\x86_64-linux-gnu");
    QTest::newRow("both readings exist: refused")
        << QList<QByteArray>{"lib/x86_64-linux-gnu", "lib\x86_64-linux-gnu"} << multiarch << QByteArray();
}

// A name the window shows, typed at the prompt as shown, names the same
// file: the prompt prints it in the window's form, never with the program's
// own carrier of a "\\", and its JSON holds the exact bytes beside it.
void TestCli::namesTravelBetweenWindowAndPrompt()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QString, typed);
    QFETCH(QByteArray, named);
    for (const QByteArray &file : files) {
        for (qsizetype slash = file.indexOf('/'); slash > 0; slash = file.indexOf('/', slash + 1)) {
            if (!testsupport::exists(m_drive->host(file.left(slash))))
                m_drive->makeDir(file.left(slash));
        }
        m_drive->makeFile(file);
        m_drive->setTimes(file, paris(2024, 3, 5, 9, 30), paris(2020, 6, 1, 8, 0));
    }
    if (typed.isEmpty())
        typed = windowForm(files[0]);

    const Outcome json = runFolvik(*m_drive, {"--dates", "--json", typed});
    if (named.isEmpty()) {
        QCOMPARE(json.status, 2);
        QCOMPARE(json.out, QByteArray());
        const QString error = QString::fromUtf8(json.err);
        QVERIFY2(error.startsWith(QStringLiteral("folvik: %1: two files answer to it, ").arg(typed)),
                 json.err.constData());
        for (const QByteArray &file : files)
            QVERIFY2(error.contains(sys::displayHostPath(m_drive->host(file))), json.err.constData());
        return;
    }
    QCOMPARE(json.err, QByteArray());
    QCOMPARE(json.status, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(object[u"file"].toString(), typed);
    QCOMPARE(object[u"drivePath"].toString(), windowForm(named));
    QCOMPARE(QByteArray::fromBase64(object[u"hostPathBytes"].toString().toLatin1()), m_drive->host(named));
    QCOMPARE(object[u"hostPath"].toString(), sys::displayHostPath(m_drive->host(named)));
    QCOMPARE(object[u"lastAccessed"][u"time"].toString(), u"2024-03-05T09:30:00.0000000+01:00");

    // Two files: each one's lines follow its drive path, in the window's form.
    const Outcome text = runFolvik(*m_drive, {"--dates", typed, typed});
    QCOMPARE(text.err, QByteArray());
    QCOMPARE(text.status, 0);
    QCOMPARE(QString::fromUtf8(text.out.left(text.out.indexOf('\n'))), windowForm(named));
}

// On a terminal, standard error carries the progress line, erased before the result.
void TestCli::progressOnlyOnATerminal()
{
    buildVotingTree(*m_drive);
    int terminal = -1;
    int childSide = -1;
    QVERIFY(openpty(&terminal, &childSide, nullptr, nullptr, nullptr) == 0);
    QProcess process;
    process.setChildProcessModifier([childSide] { dup2(childSide, STDERR_FILENO); });
    startFolvik(process, *m_drive, words("--verify T:"));
    const Outcome outcome = finish(process);
    ::close(childSide);
    QByteArray shown(4096, '\0');
    const ssize_t length = read(terminal, shown.data(), size_t(shown.size()));
    ::close(terminal);
    shown.resize(length > 0 ? length : 0);

    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out, verifyLinesHere(*m_drive));
    QVERIFY2(shown.startsWith("\rT: "), shown.constData());
    QVERIFY2(shown.contains(" entries"), shown.constData());
    QVERIFY2(shown.endsWith("\r\033[K"), shown.constData());
}

void TestCli::progressWithoutEscapes_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::newRow("TERM=dumb") << "TERM"
                               << "dumb";
    QTest::newRow("NO_COLOR") << "NO_COLOR"
                              << "1";
}

// A terminal that takes no escape sequences, or a user who wants none, gets
// the progress line erased with blanks.
void TestCli::progressWithoutEscapes()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    buildVotingTree(*m_drive);
    int terminal = -1;
    int childSide = -1;
    QVERIFY(openpty(&terminal, &childSide, nullptr, nullptr, nullptr) == 0);
    QProcess process;
    QProcessEnvironment environment = childEnvironment(*m_drive);
    environment.insert(variable, value);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QFile::decodeName(m_drive->host()));
    process.setChildProcessModifier([childSide] { dup2(childSide, STDERR_FILENO); });
    process.start(QStringLiteral(FOLVIK_BINARY), words("--verify T:"));
    const Outcome outcome = finish(process);
    ::close(childSide);
    QByteArray shown(4096, '\0');
    const ssize_t length = read(terminal, shown.data(), size_t(shown.size()));
    ::close(terminal);
    shown.resize(length > 0 ? length : 0);

    QCOMPARE(outcome.status, 0);
    QVERIFY2(shown.startsWith("\rT: "), shown.constData());
    QVERIFY2(!shown.contains('\033'), shown.constData());
    QVERIFY2(shown.endsWith(" \r"), shown.constData());
}

void TestCli::closedOutputIsABadFileDescriptor_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("version") << words("--version");
    QTest::newRow("dates") << words("--dates a.txt");
    QTest::newRow("verify") << words("--verify T:");
}

// Started with standard output closed (">&-"), the program says so in the
// system's words for that error, as ls does, and ends with status 4.
void TestCli::closedOutputIsABadFileDescriptor()
{
    QFETCH(QStringList, arguments);
    buildVotingTree(*m_drive);
    QProcess process;
    process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    startFolvik(process, *m_drive, arguments);
    const Outcome outcome = finish(process);
    QCOMPARE(outcome.err, QByteArray("folvik: write error: Bad file descriptor\n"));
    QCOMPARE(outcome.status, 4);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
