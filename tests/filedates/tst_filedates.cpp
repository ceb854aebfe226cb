// SPDX-License-Identifier: GPL-3.0-or-later
// The date table of a file's stamps and its labelled lines.
#include "filedates/filedates.h"
#include "support/envguard.h"

#include <QTest>
#include <QTimeZone>

using namespace filedates;
using testsupport::paris;

namespace {

// Stamps as one look-up returns them, all three at the same instant.
sys::Win32FindData stampsAt(const QDateTime &when)
{
    // One stamp fills all three fields, so the created, modified and accessed lines of a test may
    // differ in their prefix only.
    const sys::FileTime stamp = sys::fileTimeFromUnix(when.toSecsSinceEpoch(), 0);
    return sys::Win32FindData{stamp, stamp, stamp};
}

} // namespace

// Turns chosen local times into file stamps and compares the finished lines as whole strings,
// padding included. Date formats come from the PinnedDates object that init() builds, so expected
// texts do not depend on the machine's settings.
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
    // Optional so that it can be built and destroyed around each test: Qt Test calls init() and
    // cleanup() for every data row.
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
    // DOS times count seconds in steps of two: 5 / 2 gives 2, shown as 04.
    QTest::newRow("odd seconds are shown even") << paris(1998, 10, 10, 14, 22, 5) << "Saturday  10/10/1998 14:22:04";
    QTest::newRow("summer time is local too") << paris(2026, 7, 14, 23, 30, 0) << "Tuesday   14/07/2026 23:30:00";
    // DOS dates begin with 1980, so a stamp two seconds earlier has no date to show.
    QTest::newRow("before 1980 is unknown") << paris(1979, 12, 31, 23, 59, 58) << "Unknown";
}

void TestFileDates::dateLine()
{
    QFETCH(QDateTime, stamp);
    QFETCH(QString, text);
    const auto table = dateTable(stampsAt(stamp), m_dates->formats);
    QCOMPARE(table[dkCreated].line(), CreatedPrefix + text);
    QCOMPARE(table[dkModified].line(), ModifiedPrefix + text);
    QCOMPARE(table[dkAccessed].line(), AccessedPrefix + text);
    // The short form must give the same line as the table.
    QCOMPARE(DateLines(stampsAt(stamp), m_dates->formats)[dkAccessed], table[dkAccessed].line());
}

void TestFileDates::weekdayComesFromTheDateItself()
{
    // Written with a two-digit year, 10/10/98 would read back as 2098, a Friday.
    const sys::DateFormats twoDigitYears = sys::fallbackFormats();
    QCOMPARE(dateTable(stampsAt(paris(1998, 10, 10, 14, 22, 4)), twoDigitYears)[dkModified].line(),
             QStringLiteral(" Modified      : Saturday  10/10/98 14:22:04"));
    // Numbering runs from Sunday as 1 to Saturday as 7, unlike QDate::dayOfWeek(), which starts
    // with Monday.
    QCOMPARE(weekdayNumber(QDate(2026, 12, 13)), 1); // a Sunday
    QCOMPARE(weekdayNumber(QDate(2026, 12, 19)), 7); // a Saturday
}

void TestFileDates::unknownLines()
{
    QCOMPARE(
        DateLines(std::nullopt, m_dates->formats),
        (std::array<QString, 3>{QStringLiteral(" Created       : Unknown"), QStringLiteral(" Modified      : Unknown"),
                                QStringLiteral(" Last accessed : Unknown")}));
    QCOMPARE(dateTable(sys::Win32FindData{}, m_dates->formats)[dkCreated].text(),
             QStringLiteral("Unknown")); // no birth time kept
    QVERIFY2(!dosLocalTime(0), "a file system that keeps no birth time gives a zero stamp");
    // DayNames is read from index 1. Names are padded to the length of "Wednesday", so the dates
    // line up.
    for (int day = 1; day <= 7; ++day)
        QCOMPARE(qstrlen(DayNames[day]), 9u);
}

QTEST_GUILESS_MAIN(TestFileDates)
#include "tst_filedates.moc"
