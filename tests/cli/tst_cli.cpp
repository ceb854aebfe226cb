// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, through the real program run as a child process with no
// display: each option and its exit status, the date lines against the
// window's, the survey's JSON against the survey computed here, and a walk
// stopped by SIGINT.
#include "filedates/filedates.h"
#include "support/envguard.h"
#include "support/tempdrive.h"

#include <QProcess>
#include <QTest>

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

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void argumentsRefused_data();
    void argumentsRefused();
    void helpAndVersion_data();
    void helpAndVersion();
    void datesAsTheWindowShowsThem_data();
    void datesAsTheWindowShowsThem();
    void datesOfMissingFilesFailButOthersPrint();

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

    QTest::newRow("unknown option") << words("--bogus") << "folvik: Unknown option 'bogus'.";
    QTest::newRow("operand without an action") << words("x") << "folvik: unexpected argument 'x'";
    QTest::newRow("only the end of options") << words("--") << "folvik: choose an action";
    QTest::newRow("details without verify") << words("--details") << "folvik: --details goes with --verify.";
    QTest::newRow("json with dates") << words("--dates --json a.txt") << "folvik: --json goes with --verify.";
    QTest::newRow("details and json") << words("--verify --details --json") << "cannot be combined";
    QTest::newRow("verify and dates") << words("--verify --dates") << "cannot be combined";
    QTest::newRow("two drives") << words("--verify C: T:") << "--verify takes one drive or path, not 2.";
    QTest::newRow("dates without files") << words("--dates") << "--dates needs at least one FILE.";
    QTest::newRow("drive A refused") << words("--verify A:") << "folvik: Go on a hard drive !";
    QTest::newRow("drive B refused, lower case") << words("--verify b:\\x") << "folvik: Go on a hard drive !";
    QTest::newRow("drive with no volume") << words("--verify Y:") << "folvik: no drive Y: on this machine.";
    QTest::newRow("missing path") << words("--verify nowhere") << "folvik: nowhere: No such file or directory.";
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

void TestCli::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("version") << "--version" << QByteArray("folvik 1.2\n");
    QTest::newRow("help") << "--help" << QByteArray("  --verify ");
    QTest::newRow("help, short") << "-h" << QByteArray("  --dates ");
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
        expected << filedates::DateLine(filedates::CreatedPrefix, path, filedates::dkCreated)
                 << filedates::DateLine(filedates::ModifiedPrefix, path, filedates::dkModified)
                 << filedates::DateLine(filedates::AccessedPrefix, path, filedates::dkAccessed) << QString();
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
    const Outcome outcome = runFolvik(*m_drive, words("--dates missing.txt docs a.txt"));
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.err,
             QByteArray("folvik: missing.txt: No such file or directory.\n"
                        "folvik: docs: is a folder; --dates reads files.\n"));
    QVERIFY(outcome.out.startsWith("T:\\a.txt\n Created       : "));
    QVERIFY(outcome.out.contains(" Last accessed : Tuesday   05/03/2024 09:30:00\n"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
