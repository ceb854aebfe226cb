// SPDX-License-Identifier: GPL-3.0-or-later
// The labelled date lines of a file's stamps.
#include "filedates/filedates.h"
#include "support/envguard.h"
#include "support/tempdrive.h"

#include <QTest>
#include <QTimeZone>

using namespace filedates;
using testsupport::paris;
using testsupport::TempDrive;

class TestFileDates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dateLine_data();
    void dateLine();
    void weekdayComesFromTheDateItself();
    void unknownLines();

private:
    std::optional<testsupport::PinnedDates> m_dates;
};

void TestFileDates::init()
{
    m_dates.emplace();
}

void TestFileDates::cleanup()
{
    m_dates.reset();
}

void TestFileDates::dateLine_data()
{
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<QString>("text"); // after the prefix

    QTest::newRow("local midnight has no time part") << paris(2026, 3, 1, 0, 0, 0) << "Sunday    01/03/2026";
    QTest::newRow("two seconds later has one") << paris(2026, 3, 1, 0, 0, 2) << "Sunday    01/03/2026 00:00:02";
    QTest::newRow("odd seconds are shown even") << paris(1998, 10, 10, 14, 22, 5) << "Saturday  10/10/1998 14:22:04";
    QTest::newRow("summer time is local too") << paris(2026, 7, 14, 23, 30, 0) << "Tuesday   14/07/2026 23:30:00";
    QTest::newRow("before 1980 is unknown") << paris(1979, 12, 31, 23, 59, 58) << "Unknown";
}

void TestFileDates::dateLine()
{
    QFETCH(QDateTime, stamp);
    QFETCH(QString, text);
    TempDrive drive;
    drive.makeFile("file.txt");
    drive.setTimes("file.txt", stamp, stamp);
    QCOMPARE(DateLine(AccessedPrefix, drive.path("file.txt"), dkAccessed), AccessedPrefix + text);
    QCOMPARE(DateLine(ModifiedPrefix, drive.path("file.txt"), dkModified), ModifiedPrefix + text);
}

void TestFileDates::weekdayComesFromTheDateItself()
{
    // Written with a two-digit year, 10/10/98 would read back as 2098, a Friday.
    testsupport::FormatsGuard twoDigitYears(sys::fallbackFormats());
    TempDrive drive;
    drive.makeFile("old.txt");
    drive.setTimes("old.txt", paris(1998, 10, 10, 14, 22, 4), paris(1998, 10, 10, 14, 22, 4));
    QCOMPARE(DateLine(ModifiedPrefix, drive.path("old.txt"), dkModified),
             QStringLiteral(" Modified      : Saturday  10/10/98 14:22:04"));
    QCOMPARE(weekdayNumber(QDate(2026, 12, 13)), 1); // a Sunday
    QCOMPARE(weekdayNumber(QDate(2026, 12, 19)), 7); // a Saturday
}

void TestFileDates::unknownLines()
{
    TempDrive drive;
    drive.makeDir("dir");
    QCOMPARE(DateLine(CreatedPrefix, QByteArray(), dkCreated), QStringLiteral(" Created       : Unknown"));
    QCOMPARE(DateLine(AccessedPrefix, drive.path("gone.txt"), dkAccessed), QStringLiteral(" Last accessed : Unknown"));
    QCOMPARE(DateLine(ModifiedPrefix, drive.path("dir"), dkModified), QStringLiteral(" Modified      : Unknown"));
    QVERIFY2(!dosLocalTime(0), "a file system that keeps no birth time gives a zero stamp");
    for (int day = 1; day <= 7; ++day)
        QCOMPARE(qstrlen(DayNames[day]), 9u);
}

QTEST_GUILESS_MAIN(TestFileDates)
#include "tst_filedates.moc"
