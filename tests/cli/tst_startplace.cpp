// SPDX-License-Identifier: GPL-3.0-or-later
// Where "folvik OPERAND" opens the window: a folder shows that folder, a
// file its folder with the file selected, and what the window could not
// show is refused in one line before any window opens.
#include "cli/startplace.h"
#include "support/tempdrive.h"

#include <QTest>

#include <unistd.h>

using testsupport::TempDrive;

// Both tests feed operands to cli::startPlaceOf, which returns a variant holding either a
// StartPlace or a StartRefusal, and each test expects one of the two. Qt Test calls init before
// every data row and cleanup after it, so each row gets a new drive T with the same small tree.
// The process stands at the root of that drive while a row runs, which is what relative operands
// are resolved against. Paths that come back are written from the drive letter, so the letter
// given in init and the one in the expected paths must agree.
class TestStartPlace : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void placesShown_data();
    void placesShown();
    void operandsRefused_data();
    void operandsRefused();

private:
    std::unique_ptr<TempDrive> m_drive;
};

void TestStartPlace::init()
{
    m_drive = std::make_unique<TempDrive>('T');
    m_drive->makeDir("docs");
    m_drive->makeDir("docs/deep");
    m_drive->makeFile("docs/a.txt");
    m_drive->makeFile("docs/.hidden");
    // The pipe and the hidden file above have to exist: their rows expect a refusal for what they
    // are, not for being missing.
    m_drive->makeFifo("docs/pipe");
    m_drive->makeLink("to-docs", "docs");
    m_drive->makeLink("docs/to-a", "a.txt");
    // The working directory belongs to the whole process, so cleanup has to move it away again.
    QVERIFY(chdir(m_drive->host().constData()) == 0);
}

void TestStartPlace::cleanup()
{
    // Leaves the drive's folder before the drive object is destroyed, so the process does not
    // stand in a folder whose owner is gone.
    QVERIFY(chdir("/") == 0);
    m_drive.reset();
}

void TestStartPlace::placesShown_data()
{
    QTest::addColumn<QByteArray>("operand");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("file");

    // Default-constructed arrays are null, and placesShown turns a null operand into an empty list
    // of operands.
    QTest::newRow("no operand: where the program started") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("folder, relative") << QByteArray("docs") << QByteArray("T:\\docs") << QByteArray();
    QTest::newRow("folder with a trailing slash and dots")
        << QByteArray("./docs/deep/../") << QByteArray("T:\\docs") << QByteArray();
    QTest::newRow("folder as a drive path")
        << QByteArray("T:\\docs\\deep") << QByteArray("T:\\docs\\deep") << QByteArray();
    QTest::newRow("drive root") << QByteArray("T:") << QByteArray("T:\\") << QByteArray();
    QTest::newRow("link to a folder: the folder at its real path")
        << QByteArray("to-docs") << QByteArray("T:\\docs") << QByteArray();
    QTest::newRow("file: its folder, the file selected")
        << QByteArray("docs/a.txt") << QByteArray("T:\\docs") << QByteArray("a.txt");
    QTest::newRow("file as a drive path")
        << QByteArray("T:\\docs\\a.txt") << QByteArray("T:\\docs") << QByteArray("a.txt");
    // Only the folder part is resolved: to-docs becomes T:\docs, while to-a keeps its own name and
    // does not turn into a.txt.
    QTest::newRow("link to a file: the link selected")
        << QByteArray("to-docs/to-a") << QByteArray("T:\\docs") << QByteArray("to-a");
}

void TestStartPlace::placesShown()
{
    QFETCH(QByteArray, operand);
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, file);

    // Tests isNull and not isEmpty, because an operand that is present but empty is a different
    // case, refused in the other test.
    const auto place = cli::startPlaceOf(m_drive->table(), sys::VolumeBoundary(),
                                         operand.isNull() ? QList<QByteArray>() : QList<QByteArray>{operand});
    const auto *shown = std::get_if<cli::StartPlace>(&place);
    // Looked at before QVERIFY, so that a row refused by mistake fails with the refusal's own
    // words.
    if (const auto *refusal = std::get_if<cli::StartRefusal>(&place))
        QFAIL(qPrintable(refusal->message));
    QVERIFY(shown);
    QCOMPARE(shown->folder, folder);
    QCOMPARE(shown->file, file);
}

void TestStartPlace::operandsRefused_data()
{
    QTest::addColumn<QList<QByteArray>>("operands");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << QList<QByteArray>{"nowhere"} << "nowhere: No such file or directory.";
    // docs/a.txt is a regular file, so the lookup below it fails in another way than for a missing
    // name, and the message must keep the two apart.
    QTest::newRow("missing, under a file") << QList<QByteArray>{"docs/a.txt/x"} << "docs/a.txt/x: Not a directory.";
    QTest::newRow("drive with no volume") << QList<QByteArray>{"Y:\\"} << "no drive Y: on this machine.";
    QTest::newRow("procfs, a folder on no drive") << QList<QByteArray>{"/proc"} << "/proc: not on any drive.";
    QTest::newRow("sysfs below a drive's mount point")
        << QList<QByteArray>{"/sys/kernel"} << "/sys/kernel: not on any drive.";
    QTest::newRow("hidden file") << QList<QByteArray>{"docs/.hidden"}
                                 << "docs/.hidden: the window lists no hidden file, device, pipe or socket.";
    QTest::newRow("pipe") << QList<QByteArray>{"docs/pipe"}
                          << "docs/pipe: the window lists no hidden file, device, pipe or socket.";
    // A list of one empty operand, unlike the empty list that stands for no operand.
    QTest::newRow("empty") << QList<QByteArray>{""} << "an empty name is no folder to open.";
    // Each of the two folders could be opened alone, so only their number is refused, and the
    // message repeats it.
    QTest::newRow("two") << QList<QByteArray>{"docs", "docs/deep"}
                         << "the window opens one folder, not 2 (see --help).";
}

void TestStartPlace::operandsRefused()
{
    QFETCH(QList<QByteArray>, operands);
    QFETCH(QString, message);

    const auto place = cli::startPlaceOf(m_drive->table(), sys::VolumeBoundary(), operands);
    const auto *refusal = std::get_if<cli::StartRefusal>(&place);
    // get_if gives null when the operand was accepted; stopping here keeps the next line from
    // dereferencing it.
    QVERIFY2(refusal, "the operand should be refused");
    QCOMPARE(refusal->message, message);
}

QTEST_GUILESS_MAIN(TestStartPlace)
#include "tst_startplace.moc"
