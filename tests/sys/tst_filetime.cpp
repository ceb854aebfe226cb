// SPDX-License-Identifier: GPL-3.0-or-later
// FILETIME conversions: UTC to local with the rules of that instant, and the
// exact DOS date-time range and two-second steps.
#include "support/envguard.h"
#include "sys/filetime.h"

#include <QDateTime>
#include <QTest>

using sys::DateTimeFields;

namespace {

// Checks the conversions between Unix seconds, FILETIME counts of 100 ns units and packed DOS
// date-times. Tests start from a QDateTime, turned here into a FileTime with no fraction of a
// second, or from a raw number, and send it through the local-time step, the DOS step or both.
// Either step can come back empty, so a result is tested before it is used, or failure at either
// one is accepted. Tests that depend on a time zone hold a TimeZoneGuard; the others must pass in
// any zone.
sys::FileTime fileTimeOf(const QDateTime &utc)
{
    return sys::fileTimeFromUnix(utc.toSecsSinceEpoch(), 0);
}

} // namespace

class TestFileTime : public QObject
{
    Q_OBJECT

private slots:
    void dosRange_data();
    void dosRange();
    void invalidDosFieldsFail_data();
    void invalidDosFieldsFail();
    void localTimeFollowsTheRulesOfThatInstant();
    void zeroStampHasNoDosTime();
    void absurdStampsHaveNoDosTime_data();
    void absurdStampsHaveNoDosTime();
};

void TestFileTime::dosRange_data()
{
    QTest::addColumn<QDateTime>("local"); // given as UTC: the conversion is taken as already local
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("second");

    QTest::newRow("1979-12-31 23:59:59 fails")
        << QDateTime(QDate(1979, 12, 31), QTime(23, 59, 59), Qt::UTC) << false << 0;
    QTest::newRow("1980-01-01 00:00:00 is the first")
        << QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC) << true << 0;
    // DOS time counts two-second steps: 7 s is stored as 3 and read back as 6.
    QTest::newRow("odd seconds round down") << QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7), Qt::UTC) << true << 6;
    QTest::newRow("2107-12-31 23:59:58 is the last")
        << QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58), Qt::UTC) << true << 58;
    // The year has seven bits counted from 1980, so 1980 + 127 = 2107 is the last.
    QTest::newRow("2108 fails") << QDateTime(QDate(2108, 1, 1), QTime(0, 0), Qt::UTC) << false << 0;
}

void TestFileTime::dosRange()
{
    QFETCH(QDateTime, local);
    QFETCH(bool, converts);
    QFETCH(int, second);
    const auto dos = sys::fileTimeToDosDateTime(fileTimeOf(local));
    QCOMPARE(dos.has_value(), converts);
    // A refused date has nothing to decode, so the second given in such rows is never compared.
    if (!converts)
        return;
    const auto fields = sys::decodeDosDateTime(*dos);
    QVERIFY(fields);
    const DateTimeFields expected{local.date().year(), local.date().month(),  local.date().day(),
                                  local.time().hour(), local.time().minute(), second};
    QCOMPARE(*fields, expected);
}

void TestFileTime::invalidDosFieldsFail_data()
{
    QTest::addColumn<quint32>("dos");
    const auto pack = [](int year, int month, int day, int hour, int minute, int twoSeconds) {
        // Fields are not masked, so a bad value must still fit its own bits or it would spill into
        // the next field: month 13 fits in four bits, hour 24 in five, minute 60 in six. February
        // 30, 2000 packs as 20 << 25 | 2 << 21 | 30 << 16 = 0x285E0000.
        return quint32((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | twoSeconds);
    };
    QTest::newRow("month 0") << pack(2000, 0, 1, 0, 0, 0);
    QTest::newRow("month 13") << pack(2000, 13, 1, 0, 0, 0);
    QTest::newRow("day 0") << pack(2000, 1, 0, 0, 0, 0);
    QTest::newRow("February 30") << pack(2000, 2, 30, 0, 0, 0);
    QTest::newRow("February 29 in 2001") << pack(2001, 2, 29, 0, 0, 0);
    QTest::newRow("hour 24") << pack(2000, 1, 1, 24, 0, 0);
    QTest::newRow("minute 60") << pack(2000, 1, 1, 0, 60, 0);
    // 30 steps of two seconds make 60 s, though the five bits could hold 31.
    QTest::newRow("seconds 60") << pack(2000, 1, 1, 0, 0, 30);
}

void TestFileTime::invalidDosFieldsFail()
{
    QFETCH(quint32, dos);
    QVERIFY(!sys::decodeDosDateTime(dos));
}

void TestFileTime::localTimeFollowsTheRulesOfThatInstant()
{
    testsupport::TimeZoneGuard zone("Europe/Paris");
    const QDateTime winter(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    const QDateTime summer(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC);
    // Paris is one hour ahead of UTC in January and two in July. Using today's offset for both
    // stamps would fail one of these lines at any time of year.
    QCOMPARE(*sys::fileTimeToLocalFileTime(fileTimeOf(winter)) - fileTimeOf(winter), 3600ULL * 10000000ULL);
    QCOMPARE(*sys::fileTimeToLocalFileTime(fileTimeOf(summer)) - fileTimeOf(summer), 7200ULL * 10000000ULL);
}

void TestFileTime::zeroStampHasNoDosTime()
{
    // Stamp 0 is the start of 1601, long before 1980. In a zone behind UTC the local step may
    // already fail, which is accepted too.
    const auto local = sys::fileTimeToLocalFileTime(0);
    QVERIFY(!local || !sys::fileTimeToDosDateTime(*local));
}

void TestFileTime::absurdStampsHaveNoDosTime_data()
{
    QTest::addColumn<qint64>("seconds"); // since 1970, as stat returns them
    QTest::newRow("2^57 s, as tmpfs accepts") << (qint64(1) << 57);
    QTest::newRow("the largest time_t") << std::numeric_limits<qint64>::max();
    QTest::newRow("the smallest time_t") << std::numeric_limits<qint64>::min();
    // The largest FILETIME, 18446744073709551615, holds 1844674407370 whole seconds and 0.9551615
    // s more. This second alone would fit; the 999999999 ns the test adds take it past the end.
    QTest::newRow("just past the last FILETIME second") << qint64(1844674407370LL - 11644473600LL);
    // One second before the FILETIME epoch: the added fraction still leaves it below zero.
    QTest::newRow("before 1601") << qint64(-11644473601LL);
}

// No stamp a file system hands over may overflow on its way to a date, nor
// wrap around into a real-looking one.
void TestFileTime::absurdStampsHaveNoDosTime()
{
    QFETCH(qint64, seconds);
    testsupport::TimeZoneGuard zone("Europe/Paris");
    const sys::FileTime stamp = sys::fileTimeFromUnix(seconds, 999999999);
    // 0 is the answer for a time that FILETIME cannot hold.
    QCOMPARE(stamp, 0u);
    // The largest value has no room for the Paris offset, and 2^63 is the first that turns
    // negative if read as signed.
    for (const sys::FileTime raw : {stamp, std::numeric_limits<sys::FileTime>::max(), sys::FileTime(1) << 63}) {
        const auto local = sys::fileTimeToLocalFileTime(raw);
        QVERIFY(!local || !sys::fileTimeToDosDateTime(*local));
    }
    // The way back drops the fraction: 1844674407370 - 11644473600 = 1833029933770.
    QCOMPARE(sys::unixSecondsFromFileTime(std::numeric_limits<sys::FileTime>::max()), 1844674407370LL - 11644473600LL);
}

QTEST_GUILESS_MAIN(TestFileTime)
#include "tst_filetime.moc"
