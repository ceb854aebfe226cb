// The Verify command: which date wins, the messages, the refusal of A and B,
// and the busy state released on every way out.
#include "scan/accessdatecounter.h"
#include "scan/lastscan.h"
#include "support/envguard.h"
#include "support/fakedialogs.h"
#include "support/tempdrive.h"

#include <QTest>
#include <QTimeZone>

using scan::VerifyEnd;
using testsupport::FakeDialogs;
using testsupport::paris;
using testsupport::TempDrive;

namespace {

// Goes through whole seconds since the epoch, so any fraction of a second in `when` is dropped.
// The zone of `when` is resolved here, and two local times map to one stamp if they are the same
// instant.
sys::FileTime fileTimeOf(const QDateTime &when)
{
    return sys::fileTimeFromUnix(when.toSecsSinceEpoch(), 0);
}

// Stands in for the window during a walk: it counts the calls and keeps the last status text. A
// test sets `stop` or `failOnProgress` before the walk to steer it.
class RecordingObserver : public scan::WalkObserver
{
public:
    int started = 0;
    int ended = 0;
    int progressShown = 0;
    bool stop = false;
    bool failOnProgress = false;
    // Starts non-empty so that a later isEmpty() check proves clearProgress() ran, and ran after
    // the last showProgress().
    QString lastStatus = QStringLiteral("<never cleared>");

    void walkStarted() override { ++started; }
    void walkEnded() override { ++ended; }
    void showProgress(const QString &path) override
    {
        ++progressShown;
        lastStatus = path;
        if (failOnProgress)
            throw std::runtime_error("window gone");
    }
    void clearProgress() override { lastStatus.clear(); }
    bool stopRequested() const override { return stop; }
};

// A file with a chosen last-access day.
void fileAccessedOn(const TempDrive &drive, const QByteArray &name, const QDateTime &when)
{
    drive.makeFile(name);
    drive.setTimes(name, when, when);
}

} // namespace

// winner() feeds the counter directly; the other tests run verifyDrive() on a temporary drive,
// with fake dialogs and mostly a check of the observer's counts. QTest calls init() and cleanup()
// around each data row, so no row inherits the dates set up for another.
class TestLastScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void winner_data();
    void winner();
    void reportsTheMostFrequentDate();
    void hiddenTreesDoNotVote();
    void nothingToCount_data();
    void nothingToCount();
    void drivesAAndBAreRefused_data();
    void drivesAAndBAreRefused();
    void busyStateEndsWhenTheWalkFails();
    void stopRequestEndsWithoutReport();

private:
    // An optional, so that its life spans one test row: emplace() builds it and reset() destroys
    // it, even after a failed check.
    std::optional<testsupport::PinnedDates> m_dates;
};

void TestLastScan::init()
{
    m_dates.emplace();
}

void TestLastScan::cleanup()
{
    m_dates.reset();
}

void TestLastScan::winner_data()
{
    QTest::addColumn<QList<QDateTime>>("votes");
    QTest::addColumn<QString>("winner");
    QTest::addColumn<int>("count");

    QTest::newRow("clear winner") << QList<QDateTime>{paris(2026, 1, 5), paris(2026, 1, 5, 3), paris(2026, 2, 1)}
                                  << "05/01/2026" << 2;
    // One vote each: "01/03/2026" sorts before "02/01/2026" as text, although 2 January is the
    // earlier day.
    QTest::newRow("tie goes to the text that sorts first, not the earlier day")
        << QList<QDateTime>{paris(2026, 3, 1), paris(2026, 1, 2)} << "01/03/2026" << 1;
    // Paris is two hours ahead of UTC in July, so 00:00 and 01:00 on the 14th are 22:00 and 23:00
    // UTC on the 13th. Counted by UTC day, the 14th would keep one vote of its three and lose.
    QTest::newRow("all hours of a local day count together, across UTC midnight")
        << QList<QDateTime>{paris(2026, 7, 14, 0), paris(2026, 7, 14, 1), paris(2026, 7, 14, 23), paris(2026, 7, 13),
                            paris(2026, 7, 13)}
        << "14/07/2026" << 3;
    // 1975 has two votes against one, so 2000 can win only if the old stamps are dropped before
    // counting.
    QTest::newRow("stamps before 1980 do not vote")
        << QList<QDateTime>{paris(1975, 1, 1), paris(1975, 1, 1), paris(2000, 1, 1)} << "01/01/2000" << 1;
}

void TestLastScan::winner()
{
    QFETCH(QList<QDateTime>, votes);
    QFETCH(QString, winner);
    QFETCH(int, count);
    scan::AccessDateCounter counter;
    for (const QDateTime &vote : votes)
        counter.add(fileTimeOf(vote));
    const auto best = counter.winner(sys::currentFormats());
    // A failed QVERIFY leaves the function, so `best` is dereferenced only when there is a winner.
    QVERIFY(best);
    QCOMPARE(best->text, winner);
    QCOMPARE(best->count, count);
}

void TestLastScan::reportsTheMostFrequentDate()
{
    TempDrive drive;
    drive.makeDir("sub");
    drive.makeDir("sub/empty");
    fileAccessedOn(drive, "sub/a.txt", paris(1998, 10, 10, 9));
    fileAccessedOn(drive, "sub/b.txt", paris(1998, 10, 10, 18));
    fileAccessedOn(drive, "c.txt", paris(2026, 12, 1));
    FakeDialogs dialogs;
    RecordingObserver observer;

    // The walk starts in "sub", so c.txt lies outside it; the message still names just the drive
    // letter.
    QCOMPARE(scan::verifyDrive(drive.path("sub"), dialogs, observer), VerifyEnd::Reported);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, sys::MessageKind::Warning);
    QCOMPARE(dialogs.messages[0].buttons, sys::Buttons::Ok);
    QCOMPARE(dialogs.messages[0].text,
             QStringLiteral("The date of your last virus detection,\r\n on disk T, is probably :"
                            "\r\n\r\n      Saturday  10/10/1998"));
    QCOMPARE(observer.started, 1);
    QCOMPARE(observer.ended, 1);
    QVERIFY2(observer.lastStatus.isEmpty(), "the status line is empty before the report");
}

void TestLastScan::hiddenTreesDoNotVote()
{
    TempDrive drive;
    drive.makeDir(".cache");
    // Either leak would change the result: the three files in .cache would win 3 to 1, and
    // .dotfile alone would tie and win because "05/05/2020" sorts before "06/06/2021".
    for (const char *name : {".cache/1", ".cache/2", ".cache/3"})
        fileAccessedOn(drive, name, paris(2020, 5, 5));
    fileAccessedOn(drive, ".dotfile", paris(2020, 5, 5));
    fileAccessedOn(drive, "visible", paris(2021, 6, 6));
    FakeDialogs dialogs;
    RecordingObserver observer;
    scan::verifyDrive(drive.path(), dialogs, observer);
    // value(0) gives an empty message when none was shown, so the check fails instead of reading
    // past the list. The day name is padded to ten characters, hence four spaces after "Sunday"
    // and two after "Saturday" above.
    QVERIFY2(dialogs.messages.value(0).text.endsWith(QLatin1String("Sunday    06/06/2021")),
             qPrintable(dialogs.messages.value(0).text));
}

void TestLastScan::nothingToCount_data()
{
    QTest::addColumn<bool>("onlyDirectories");
    QTest::newRow("empty drive") << false;
    QTest::newRow("only directories") << true;
}

void TestLastScan::nothingToCount()
{
    QFETCH(bool, onlyDirectories);
    TempDrive drive;
    // Folders have access times too, but only files vote, so both rows must end alike.
    if (onlyDirectories) {
        drive.makeDir("a");
        drive.makeDir("a/b");
    }
    FakeDialogs dialogs;
    RecordingObserver observer;
    QCOMPARE(scan::verifyDrive(drive.path(), dialogs, observer), VerifyEnd::NothingToCount);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, sys::MessageKind::Warning);
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("No file with a last-access date was found on disk T."));
}

void TestLastScan::drivesAAndBAreRefused_data()
{
    QTest::addColumn<char>("letter");
    QTest::newRow("A") << 'A';
    QTest::newRow("B") << 'B';
}

void TestLastScan::drivesAAndBAreRefused()
{
    QFETCH(char, letter);
    TempDrive drive(letter);
    // With a file present, the refusal can't be mistaken for a drive with nothing to count.
    drive.makeFile("f");
    FakeDialogs dialogs;
    RecordingObserver observer;
    QCOMPARE(scan::verifyDrive(drive.path(), dialogs, observer), VerifyEnd::Refused);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, sys::MessageKind::Error);
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("Go on a hard drive !"));
    // The refusal comes before the walk starts, so there is no busy state to release.
    QCOMPARE(observer.started, 0);
}

void TestLastScan::busyStateEndsWhenTheWalkFails()
{
    TempDrive drive;
    // The failure is thrown from showProgress(), so the walk needs enough entries to report
    // progress at least once.
    for (int i = 0; i < 20000; ++i)
        drive.makeFile("f" + QByteArray::number(i));
    FakeDialogs dialogs;
    RecordingObserver observer;
    observer.failOnProgress = true;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, scan::verifyDrive(drive.path(), dialogs, observer));
    QCOMPARE(observer.started, 1);
    // walkEnded() must run while the exception passes through verifyDrive(), or the window would
    // stay busy.
    QCOMPARE(observer.ended, 1);
    QVERIFY(dialogs.messages.isEmpty());
}

void TestLastScan::stopRequestEndsWithoutReport()
{
    TempDrive drive;
    drive.makeFile("f");
    FakeDialogs dialogs;
    RecordingObserver observer;
    observer.stop = true;
    QCOMPARE(scan::verifyDrive(drive.path(), dialogs, observer), VerifyEnd::Stopped);
    // A stopped walk stays silent, unlike an empty drive, which gets a warning.
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(observer.ended, 1);
}

QTEST_GUILESS_MAIN(TestLastScan)
#include "tst_lastscan.moc"
