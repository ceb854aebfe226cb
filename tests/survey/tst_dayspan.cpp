// SPDX-License-Identifier: GPL-3.0-or-later
// When a day was read, and whether a file was read after it was written, as
// pure functions over stamps; then the same through the counter, in a zone
// whose clocks change inside the span.
#include "report/spantext.h"
#include "survey/accessdatecounter.h"
#include "survey/dayspan.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using survey::DaySpan;
using survey::Reading;
using survey::TimedVotes;
using Stretches = std::vector<TimedVotes>;

// QtTest carries the columns of its data tables as QVariant, which needs these types declared.
Q_DECLARE_METATYPE(Stretches)
Q_DECLARE_METATYPE(Reading)

namespace {

constexpr std::int64_t Quarter = 900;
constexpr std::int64_t Day0 = 1776643200; // 2026-04-20 00:00 UTC

// The quarter hour `index` of the day with `votes`.
TimedVotes quarter(int index, std::int64_t votes)
{
    // The end is the start of the next quarter hour: index 9 runs from 8100 to 9000 seconds after
    // midnight, 02:15 to 02:30.
    return TimedVotes{Day0 + index * Quarter, Day0 + (index + 1) * Quarter, votes};
}

sys::FileTime at(std::int64_t second)
{
    return sys::fileTimeFromUnix(second, 0);
}

} // namespace

// QtTest runs a slot once for each row of the slot with the same name and _data; the two counter
// tests have no rows and run once.
class TestDaySpan : public QObject
{
    Q_OBJECT

private slots:
    void readOrOnlyWritten_data();
    void readOrOnlyWritten();
    void shortestSpan_data();
    void shortestSpan();
    void counterKeepsReadVotesAndSpans();
    void spanAcrossAChangeOfOffset();
};

void TestDaySpan::readOrOnlyWritten_data()
{
    QTest::addColumn<std::int64_t>("access");
    QTest::addColumn<std::int64_t>("write");
    QTest::addColumn<std::int64_t>("change");
    QTest::addColumn<Reading>("reading");

    const std::int64_t t = Day0;
    // In these rows a read counts only when the access is later than both the write and the
    // change.
    QTest::newRow("read a day after a copy") << t + 86400 << t << t << Reading::ReadAfterWrite;
    QTest::newRow("copied: access, write and change at once") << t << t << t << Reading::OnlyWritten;
    // The access is 300 days after the write but equal to the change, so comparing with the write
    // alone would wrongly find a read.
    QTest::newRow("unpacked: old write time kept, access and change now")
        << t << t - 86400 * 300 << t << Reading::OnlyWritten;
    QTest::newRow("package file: access before its change") << t << t - 86400 << t + 1 << Reading::OnlyWritten;
    // The rename moved the change time 60 seconds past the access, which hides a real read: the
    // answer leans to only written.
    QTest::newRow("read, then renamed") << t << t - 86400 << t + 60 << Reading::OnlyWritten;
    QTest::newRow("saved after the last read") << t << t + 1 << t + 1 << Reading::OnlyWritten;
    // The smallest step that still counts as a read; with equal stamps, as in the copied row, it
    // does not.
    QTest::newRow("a second after both") << t + 1 << t << t << Reading::ReadAfterWrite;
}

void TestDaySpan::readOrOnlyWritten()
{
    QFETCH(std::int64_t, access);
    QFETCH(std::int64_t, write);
    QFETCH(std::int64_t, change);
    QFETCH(Reading, reading);
    QCOMPARE(survey::readingOf(at(access), at(write), at(change)), reading);
}

void TestDaySpan::shortestSpan_data()
{
    QTest::addColumn<Stretches>("stretches");
    // A first of -2 marks the row whose bounds do not lie on quarter hours; the test checks those
    // against fixed seconds.
    QTest::addColumn<int>("first"); // quarter hour; -1: no span
    QTest::addColumn<int>("end");
    QTest::addColumn<std::int64_t>("votes");

    QTest::newRow("no votes") << Stretches{} << -1 << -1 << std::int64_t(0);
    QTest::newRow("one quarter hour") << Stretches{quarter(9, 5)} << 9 << 10 << std::int64_t(5);
    // 95 of 99 votes are about 96 %. Leaving out the quarter with 15 would keep only 80, about 81
    // %, so all three are needed.
    QTest::newRow("a sweep at 02:15 with stray reads")
        << Stretches{quarter(0, 1), quarter(9, 40), quarter(10, 40), quarter(11, 15), quarter(60, 3)} << 9 << 12
        << std::int64_t(95);
    QTest::newRow("exactly 90 % is enough") << Stretches{quarter(4, 9), quarter(50, 1)} << 4 << 5 << std::int64_t(9);
    // 89 of 100 votes fall one short, so the span must reach over the empty hours to the second
    // stretch.
    QTest::newRow("just under 90 % is not")
        << Stretches{quarter(4, 89), quarter(50, 11)} << 4 << 51 << std::int64_t(100);
    // Nine of the ten stretches are needed. Dropping the last gives quarters 32 to 91, 59 long;
    // dropping the first gives 40 to 96, 56 long, and the shorter one wins.
    QTest::newRow("scattered reads: the span runs over the day")
        << Stretches{quarter(32, 10), quarter(40, 10), quarter(48, 10), quarter(56, 10), quarter(64, 10),
                     quarter(72, 10), quarter(80, 10), quarter(88, 10), quarter(90, 10), quarter(95, 10)}
        << 40 << 96 << std::int64_t(90);
    QTest::newRow("two sweeps of a day: the span holds both")
        << Stretches{quarter(2, 10), quarter(30, 10)} << 2 << 31 << std::int64_t(20);
    // Either end alone holds 50 of 100 votes, so the span keeps both and the empty quarter between
    // them.
    QTest::newRow("empty quarter hours inside do not shorten it")
        << Stretches{quarter(10, 50), quarter(11, 0), quarter(12, 50)} << 10 << 13 << std::int64_t(100);
    // 20 of 21 votes are about 95 %. The span takes the piece's own bounds, 300 seconds apart, and
    // is not widened to a quarter hour.
    QTest::newRow("a piece shorter than a quarter hour")
        << Stretches{TimedVotes{Day0 + 100, Day0 + 400, 20}, quarter(5, 1)} << -2 << -2 << std::int64_t(20);
}

void TestDaySpan::shortestSpan()
{
    QFETCH(Stretches, stretches);
    QFETCH(int, first);
    QFETCH(int, end);
    QFETCH(std::int64_t, votes);
    const DaySpan span = survey::shortestSpan(stretches);
    if (first == -1) {
        QVERIFY(!span.isValid());
        return;
    }
    QVERIFY(span.isValid());
    if (first == -2) { // a piece of its own
        QCOMPARE(span.fromSecond, Day0 + 100);
        QCOMPARE(span.toSecond, Day0 + 400);
    } else {
        QCOMPARE(span.fromSecond, Day0 + first * Quarter);
        QCOMPARE(span.toSecond, Day0 + end * Quarter);
    }
    QCOMPARE(span.votes, votes);
    // The row with 9 of 10 votes sits exactly on this bound.
    QVERIFY(span.share() >= 0.9);
}

// Read and only written files on two days, through the counter.
void TestDaySpan::counterKeepsReadVotesAndSpans()
{
    // An offset of zero makes the local dates and times those of UTC.
    survey::AccessDateCounter counter([](std::int64_t) { return std::optional<std::int64_t>(0); });
    // The last read is 94 * 28 = 2632 seconds after 02:15, at 02:58:52, so the sweep touches three
    // quarter hours, with 33, 32 and 30 votes.
    for (int i = 0; i < 95; ++i) // a sweep between 02:15 and 03:00 UTC
        counter.add(at(Day0 + 2 * 3600 + 15 * 60 + i * 28), Reading::ReadAfterWrite);
    // These five are 5 % of the day's votes, few enough for the span to leave 13:00 out.
    for (int i = 0; i < 5; ++i)
        counter.add(at(Day0 + 13 * 3600 + i), Reading::OnlyWritten);
    counter.add(at(Day0 + 86400 + 60), Reading::OnlyWritten);
    const auto days = counter.countsPerDate();
    QCOMPARE(days.size(), std::size_t(2));
    const survey::DayCount &sweep = days.at(QDate(2026, 4, 20));
    QCOMPARE(sweep.votes, 100);
    QCOMPARE(sweep.readVotes, 95);
    QCOMPARE(report::spanTimes(sweep.span), QStringLiteral("02:15-03:00"));
    QCOMPARE(sweep.span.votes, 95);
    // A day with no read at all still gets a span, from its only written vote at 00:01.
    const survey::DayCount &next = days.at(QDate(2026, 4, 21));
    QCOMPARE(next.readVotes, 0);
    QCOMPARE(report::spanTimes(next.span), QStringLiteral("00:00-00:15"));
}

// Paris moves from +01:00 to +02:00 at 01:00 UTC on 2026-03-29: a sweep from
// 00:50 to 01:40 UTC is read between 01:45 and 03:45 local time.
void TestDaySpan::spanAcrossAChangeOfOffset()
{
    const QTimeZone paris("Europe/Paris");
    // Fails here, and not in the times below, on a machine without the zone's data.
    QVERIFY(paris.isValid());
    survey::AccessDateCounter counter([&paris](std::int64_t second) {
        return std::optional<std::int64_t>(paris.offsetFromUtc(QDateTime::fromSecsSinceEpoch(second, Qt::UTC)));
    });
    const std::int64_t start = QDateTime(QDate(2026, 3, 29), QTime(0, 50), Qt::UTC).toSecsSinceEpoch();
    // The last read is 99 * 30 = 2970 seconds after the start, at 01:39:30 UTC. The quarter hours
    // from 00:45 UTC get 20, 30, 30 and 20 votes; without either end only 80 % would be left, so
    // the span needs all four.
    for (int i = 0; i < 100; ++i)
        counter.add(at(start + i * 30), Reading::ReadAfterWrite);
    const auto days = counter.countsPerDate();
    const DaySpan &span = days.at(QDate(2026, 3, 29)).span;
    // Each end keeps the offset of its own moment: the span lasts one hour, though its local times
    // lie two hours apart.
    QCOMPARE(span.fromOffset, 3600);
    QCOMPARE(span.toOffset, 7200);
    QCOMPARE(report::spanTimes(span, report::SpanWords::Between),
             QStringLiteral("01:45 (UTC+01:00) and 03:45 (UTC+02:00)"));
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDaySpan)
#include "tst_dayspan.moc"
