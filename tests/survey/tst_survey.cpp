// SPDX-License-Identifier: GPL-3.0-or-later
// The Verify survey: which local date each access time counts for in any
// time zone, what the walk counts, which text wins, and how it stops.
#include "filedates/filedates.h"
#include "report/rankedreport.h"
#include "report/reporttexts.h"
#include "support/envguard.h"
#include "support/tempdrive.h"
#include "survey/accessdatecounter.h"
#include "survey/survey.h"
#include "survey/surveycontrol.h"

#include <QDirIterator>
#include <QSemaphore>
#include <QStringList>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

#include <future>

using survey::AccessDateCounter;
using survey::DateVotes;
using survey::Survey;
using testsupport::paris;
using testsupport::TempDrive;
using testsupport::TimeZoneGuard;

using DateCounts = QList<QPair<QDate, int>>;

namespace {

sys::FileTime fileTimeOfSecond(std::int64_t unixSeconds)
{
    return sys::fileTimeFromUnix(unixSeconds, 0);
}

sys::FileTime fileTimeOf(const QDateTime &when)
{
    return fileTimeOfSecond(when.toSecsSinceEpoch());
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// The local date of one stamp, converted on its own as the date lines do.
QDate dateOfOneStamp(sys::FileTime stamp)
{
    // Stamps with no DOS date come back empty here and leave as an invalid QDate, the mark that
    // datesOneByOne skips on.
    const auto fields = filedates::dosLocalTime(stamp);
    return fields ? QDate(fields->year, fields->month, fields->day) : QDate();
}

// The survey's votes for stamps, counted in the process's zone.
std::map<QDate, std::int64_t> countedDates(const QList<sys::FileTime> &stamps)
{
    // The counter asks for offsets in the process's zone, so a test that wants another zone must
    // set its TimeZoneGuard before calling this.
    AccessDateCounter counter(sys::localUtcOffset);
    for (const sys::FileTime stamp : stamps)
        counter.add(stamp);
    return counter.votesPerDate();
}

// The reference for countedDates: the same stamps, converted singly. Stamps without a valid date
// are left out of the map, because the counter's map has no entry for them either.
std::map<QDate, std::int64_t> datesOneByOne(const QList<sys::FileTime> &stamps)
{
    std::map<QDate, std::int64_t> perDate;
    for (const sys::FileTime stamp : stamps) {
        const QDate date = dateOfOneStamp(stamp);
        if (date.isValid())
            ++perDate[date];
    }
    return perDate;
}

// "m/d/yy": two-digit years, so that dates a century apart share a text.
sys::DateFormats twoDigitYears()
{
    return sys::formatsFromLocale(QLocale(QStringLiteral("en_US")));
}

// The result message up to its headline: the lines after it tell whether the
// files were read after they were written, which fixtures made with utimensat
// cannot show (it moves the status change to now).
QString messageOf(const Survey &survey)
{
    // Sections 0 to 1 are the text up to the second blank line. A message without a blank line,
    // such as the one for an empty drive, comes back whole.
    return report::resultMessage(report::rankSurvey(survey)).section(QStringLiteral("\r\n\r\n"), 0, 1);
}

std::int64_t totalVotes(const Survey &survey)
{
    return report::rankSurvey(survey).totalVotes;
}

survey::SurveyOutcome surveyOf(const TempDrive &drive, survey::SurveyControl *control = nullptr,
                               survey::UtcOffsetAt zone = sys::localUtcOffset)
{
    return survey::runSurvey(
        survey::SurveyArgs{drive.path(), drive.table().drives(), testsupport::britishFormats(), zone, control});
}

// Read at `when`, an hour after its last change, as on a volume that records reads.
void fileAccessedOn(const TempDrive &drive, const QByteArray &name, const QDateTime &when)
{
    // The file must exist before its times can be set, and setTimes takes the access time first,
    // then the time of the last write.
    drive.makeFile(name);
    drive.setTimes(name, when, when.addSecs(-3600));
}

// Instants where counting by quarter hours can go wrong in a zone: around
// each change of offset (1980-2037) and around the local midnights next to
// it, a second before, at and after each.
QList<std::int64_t> hardInstants(const QTimeZone &zone)
{
    // The process must already run in the given zone: the transitions come from the argument, but
    // the offsets before them come from sys::localUtcOffset, which reads the process's zone.
    QList<std::int64_t> instants;
    const auto around = [&instants](std::int64_t second) {
        for (std::int64_t delta : {-1, 0, 1})
            instants.append(second + delta);
    };
    const auto transitions = zone.transitions(utc(1980, 1, 1, 0, 0), utc(2037, 12, 31, 0, 0));
    for (const QTimeZone::OffsetData &transition : transitions) {
        const std::int64_t at = transition.atUtc.toSecsSinceEpoch();
        around(at);
        // Both offsets matter, the one that starts at the change and the one in force a second
        // before it, since each puts local midnight at a different instant.
        for (const std::int64_t offset : {std::int64_t(transition.offsetFromUtc), *sys::localUtcOffset(at - 1)}) {
            const std::int64_t local = at + offset;
            // The double remainder keeps the seconds into the day between 0 and 86399 even if
            // local is negative. For St Johns on 30 October 2005 the change is at 02:31 UTC: with
            // the old offset of -2:30 that is 00:01 local, so midnight is 02:30 UTC. With the new
            // offset of -3:30 it is 23:01 on the 29th, and the next midnight, 86400 seconds on, is
            // 03:30 UTC.
            const std::int64_t midnight = local - ((local % 86400) + 86400) % 86400 - offset;
            around(midnight);
            around(midnight + 86400);
        }
    }
    // And a plain midnight of each era, for zones without changes.
    for (const int year : {1985, 2005, 2030}) {
        // Noon UTC plus an offset stays well after 1970 in these years, so the plain remainder
        // below cannot be negative. At an offset of two hours local time is 14:00, and going back
        // 14 hours gives 22:00 UTC of the day before.
        const std::int64_t noon = utc(year, 6, 15, 12, 0).toSecsSinceEpoch();
        const std::int64_t local = noon + *sys::localUtcOffset(noon);
        around(noon - (local % 86400));
    }
    return instants;
}

// Files accessed on the given dates (each date `count` times), spread round
// robin over `folders` folders nested two to a parent, so that several
// workers find directories to share.
void makeTree(const TempDrive &drive, int folders, const DateCounts &dates)
{
    QList<QByteArray> paths;
    for (int folder = 0; folder < folders; ++folder) {
        const QByteArray name = "d" + QByteArray::number(folder);
        // The parent's index is smaller than the folder's own, so its directory exists by the time
        // makeDir needs it: d1 and d2 go into d0, d3 and d4 into d0/d1.
        paths.append(folder == 0 ? name : paths[(folder - 1) / 2] + '/' + name);
        drive.makeDir(paths.last());
    }
    // The number runs on across the dates, which keeps file names unique and continues the round
    // robin where the previous date left off.
    int file = 0;
    for (const auto &[date, count] : dates) {
        for (int i = 0; i < count; ++i, ++file) {
            const QByteArray name = "f" + QByteArray::number(file);
            // Without folders the files go into the root, and the test also avoids a remainder by
            // zero. With 60 folders, file 61 lands in paths[1] as d0/d1/f61. Noon local time keeps
            // the stamp well away from both midnights.
            fileAccessedOn(drive, folders > 0 ? paths[file % folders] + '/' + name : name,
                           QDateTime(date, QTime(12, 0), QTimeZone::systemTimeZone()));
        }
    }
}

survey::Survey surveyWithWorkers(const TempDrive &drive, const sys::DateFormats &formats, int workers)
{
    survey::SurveyArgs args{drive.path(), drive.table().drives(), formats, sys::localUtcOffset, nullptr};
    args.walkThreads = workers;
    const auto outcome = survey::runSurvey(args);
    // The QtTest macros leave with a bare return and cannot be used in a function that returns a
    // value. An unfinished run gives an empty survey instead, which then fails the caller's checks
    // for a winner or for equal votes.
    if (outcome.end != survey::SurveyEnd::Finished)
        return {};
    return outcome.survey;
}

QString describe(const std::vector<DateVotes> &votes)
{
    QStringList lines;
    // The date stands beside the text because two dates can share a text, and the entries keep
    // their order, so a comparison of two descriptions also covers the order of the votes.
    for (const DateVotes &entry : votes)
        lines.append(QStringLiteral("%1 %2 %3").arg(entry.text, entry.date.toString(Qt::ISODate)).arg(entry.votes));
    return lines.join(u", ");
}

// A zone that holds the walk at the first stamp it converts until released.
class HeldZone
{
public:
    survey::UtcOffsetAt zone()
    {
        // The function holds a pointer to this object, so the HeldZone must outlive the survey
        // that uses it.
        return [this](std::int64_t second) {
            // The exchange hands the old value to one caller alone as false, so a single thread is
            // held however many convert stamps. Later conversions go straight through to the real
            // offset.
            if (!m_held.exchange(true)) {
                // The arrival is announced before the wait begins. The other way round, the test
                // would wait for a thread that is itself waiting for the test.
                m_reached.release();
                m_release.acquire();
            }
            return sys::localUtcOffset(second);
        };
    }
    // Takes the one permit that the held thread gives, so a second call would block for good.
    void waitUntilReached() { m_reached.acquire(); }
    void release() { m_release.release(); }

private:
    std::atomic<bool> m_held{false};
    QSemaphore m_reached;
    QSemaphore m_release;
};

} // namespace

// Qt Test runs the private slots in turn, with init before and cleanup after each test and each
// data row. A slot ending in _data fills the rows for the test of the same name.
class TestSurvey : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachStampCountsForItsOwnLocalDate_data();
    void eachStampCountsForItsOwnLocalDate();
    void everyZoneAgreesWithOneByOneConversion();
    void stampsWithoutDosDateDoNotVote_data();
    void stampsWithoutDosDateDoNotVote();
    void surveyOfATree();
    void oneAndFourWorkersAgree_data();
    void oneAndFourWorkersAgree();
    void hiddenTreesDoNotVote();
    void foldersThatCannotBeRead();
    void unreadableFoldersAreNamedInPathOrder();
    void nothingToCount_data();
    void nothingToCount();
    void unknownDriveIsNotWalked();
    void noatimeComesFromTheDriveTable();
    void walkReadsOnlyTheSnapshotOfTheDriveTable();
    void filesNeverReadAfterAChange_data();
    void filesNeverReadAfterAChange();
    void stopEndsTheWalkWithoutResult();
    void progressIsPostedOnlyWhenAsked();

private:
    // An optional, so that the object can be made in init and destroyed in cleanup and lives
    // exactly as long as one test or row.
    std::optional<testsupport::PinnedDates> m_dates;
};

void TestSurvey::init()
{
    m_dates.emplace();
}

void TestSurvey::cleanup()
{
    // Qt Test calls cleanup after a failed test too, so the pinned dates do not leak into the next
    // one.
    m_dates.reset();
}

void TestSurvey::eachStampCountsForItsOwnLocalDate_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<QDate>("localDate");

    // 02:35 UTC is past the change at 02:31, so the offset is -3:30 and the local time 23:05 on
    // the 29th. The next row is earlier in UTC yet falls on the 30th: within one quarter hour the
    // local date goes back by a day.
    QTest::newRow("St Johns: 23:05 local, an hour before the 00:01 change")
        << QByteArray("America/St_Johns") << utc(2005, 10, 30, 2, 35) << QDate(2005, 10, 29);
    QTest::newRow("St Johns: 00:00:30 local, in the last minute of summer time")
        << QByteArray("America/St_Johns") << utc(2005, 10, 30, 2, 30, 30) << QDate(2005, 10, 30);
    // The first second with the new offset: 02:31 UTC less 3:30 is 23:01 on the 29th, while a
    // second earlier it was still 00:00:59 on the 30th.
    QTest::newRow("St Johns: 23:01 local again, after the change")
        << QByteArray("America/St_Johns") << utc(2005, 10, 30, 2, 31) << QDate(2005, 10, 29);
    // The sign in a POSIX zone string is reversed, so -0:20 means 20 minutes east of UTC. Local
    // midnight is then 23:40 UTC, inside a quarter hour rather than at its edge: 23:45 UTC is
    // 00:05 on the 14th, and 23:35 UTC is 23:55 on the 13th.
    QTest::newRow("offset of 20 minutes: 00:05 local")
        << QByteArray("<+0020>-0:20") << utc(2026, 3, 13, 23, 45) << QDate(2026, 3, 14);
    QTest::newRow("offset of 20 minutes: 23:55 local")
        << QByteArray("<+0020>-0:20") << utc(2026, 3, 13, 23, 35) << QDate(2026, 3, 13);
    // Clocks change at 01:00 UTC on the 29th, so winter time still holds here and 23:30 UTC plus
    // one hour is 00:30 on the 29th.
    QTest::newRow("Paris, the night clocks go forward: 00:30 local")
        << QByteArray("Europe/Paris") << utc(2026, 3, 28, 23, 30) << QDate(2026, 3, 29);
    QTest::newRow("Paris, summer: 23:59:59 local")
        << QByteArray("Europe/Paris") << utc(2026, 7, 14, 21, 59, 59) << QDate(2026, 7, 14);
    QTest::newRow("UTC: the last second of a day")
        << QByteArray("UTC") << utc(2026, 3, 13, 23, 59, 59) << QDate(2026, 3, 13);
    QTest::newRow("UTC: the first second of a day")
        << QByteArray("UTC") << utc(2026, 3, 14, 0, 0) << QDate(2026, 3, 14);
}

void TestSurvey::eachStampCountsForItsOwnLocalDate()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, stamp);
    QFETCH(QDate, localDate);
    TimeZoneGuard pinned(zone.constData());
    // The stamp is added three times so that the number of votes is checked as well as the date.
    const std::map<QDate, std::int64_t> expected{{localDate, 3}};
    QCOMPARE(countedDates({fileTimeOf(stamp), fileTimeOf(stamp), fileTimeOf(stamp)}), expected);
    // The one-by-one conversion is held to the written-out date too, because
    // everyZoneAgreesWithOneByOneConversion takes it as its reference.
    QCOMPARE(dateOfOneStamp(fileTimeOf(stamp)), localDate);
}

void TestSurvey::everyZoneAgreesWithOneByOneConversion()
{
    const QString root = QStringLiteral("/usr/share/zoneinfo");
    if (!QFileInfo(root + QStringLiteral("/America/St_Johns")).exists())
        QSKIP("no time-zone database");
    int zones = 0;
    for (const QByteArray &id : QTimeZone::availableTimeZoneIds()) {
        // Qt may list ids that have no file in this folder, and a process zone could not be set
        // from them.
        if (!QFileInfo(root + u'/' + QString::fromLatin1(id)).isFile())
            continue;
        // Must come before hardInstants and both counts, which read the process's zone.
        TimeZoneGuard pinned(id.constData());
        QList<sys::FileTime> stamps;
        for (const std::int64_t second : hardInstants(QTimeZone(id)))
            stamps.append(fileTimeOfSecond(second));
        const auto counted = countedDates(stamps);
        const auto expected = datesOneByOne(stamps);
        if (counted != expected) {
            // QCOMPARE leaves the test at the first date whose votes differ, with both numbers in
            // the log. If the loop finds nothing, the counter has a date too many, and the QFAIL
            // after it reports the zone.
            for (const auto &[date, votes] : expected) {
                const auto found = counted.find(date);
                QCOMPARE(found == counted.end() ? 0 : found->second, votes);
            }
            QFAIL(id.constData());
        }
        ++zones;
    }
    // Without this a database in which nearly every id was passed over would let the test succeed
    // on almost no zones.
    QVERIFY2(zones > 300, "the whole database was read");
}

void TestSurvey::stampsWithoutDosDateDoNotVote_data()
{
    QTest::addColumn<quint64>("stamp");
    QTest::newRow("no stamp") << quint64(0);
    // DOS dates run from 1980 to 2107, so this row and the next lie just outside at either end.
    QTest::newRow("1975") << quint64(fileTimeOf(utc(1975, 6, 1, 12, 0)));
    QTest::newRow("2109") << quint64(fileTimeOf(utc(2109, 6, 1, 12, 0)));
    // At ten million ticks a second this time does not fit into 64 bits, so the row checks that
    // whatever the conversion makes of it gets no date.
    QTest::newRow("2^57 seconds, as tmpfs accepts") << quint64(sys::fileTimeFromUnix(std::int64_t(1) << 57, 0));
    // The first value that turns negative if a stamp is read as a signed 64-bit number.
    QTest::newRow("2^63 ticks") << (quint64(1) << 63);
    QTest::newRow("the largest FILETIME") << std::numeric_limits<quint64>::max();
    // FILETIME starts at 1601, which is -11644473600 in Unix seconds. This value is about 634
    // years before 1970 and cannot be expressed as a FILETIME.
    QTest::newRow("before 1601") << quint64(sys::fileTimeFromUnix(-20000000000LL, 0));
}

void TestSurvey::stampsWithoutDosDateDoNotVote()
{
    QFETCH(quint64, stamp);
    AccessDateCounter counter(sys::localUtcOffset);
    counter.add(stamp);
    counter.add(stamp);
    QVERIFY(counter.votesPerDate().empty());
    // Both stamps are accounted for: what does not vote is tallied here instead of vanishing.
    QCOMPARE(counter.withoutDate(), 2);
    QVERIFY(!dateOfOneStamp(stamp).isValid());
}

void TestSurvey::surveyOfATree()
{
    TempDrive drive;
    drive.makeDir("sub");
    drive.makeDir("sub/empty");
    // Nine and eighteen o'clock on one day give that date two votes against one for 2026, which
    // decides the headline below.
    fileAccessedOn(drive, "sub/a.txt", paris(1998, 10, 10, 9));
    fileAccessedOn(drive, "sub/b.txt", paris(1998, 10, 10, 18));
    fileAccessedOn(drive, "c.txt", paris(2026, 12, 1));
    fileAccessedOn(drive, "old.txt", paris(1975, 1, 1));

    const auto outcome = surveyOf(drive);
    QCOMPARE(outcome.end, survey::SurveyEnd::Finished);
    const Survey &survey = outcome.survey;
    QCOMPARE(survey.driveLetter, 'T');
    QCOMPARE(survey.driveRoot, QByteArray("T:\\"));
    QCOMPARE(survey.hostRoot, drive.host().chopped(drive.host().endsWith('/') ? 1 : 0));
    // Four files and the two directories. Directories count as entries but cast no vote, and the
    // folders below are the root, sub and sub/empty.
    QCOMPARE(survey.entries, 6);
    QCOMPARE(survey.folders, 3);
    QCOMPARE(survey.unreadableFolders, 0);
    // This is old.txt: its access in 1975 has no DOS date, so it is an entry without a vote.
    QCOMPARE(survey.entriesWithoutTime, 1);
    QCOMPARE(report::rankSurvey(survey).ranked.size(), 2u);
    QCOMPARE(messageOf(survey),
             QStringLiteral("The date of your last virus detection,\r\n on disk T, is probably :"
                            "\r\n\r\n      Saturday  10/10/1998"));
}

void TestSurvey::oneAndFourWorkersAgree_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<DateCounts>("dates");
    QTest::addColumn<QString>("winningText");

    QTest::newRow("a wide tree with files without a date")
        << 60 << DateCounts{{{2020, 1, 5}, 70}, {{2021, 2, 6}, 50}, {{1975, 3, 3}, 9}, {{2019, 9, 9}, 1}}
        << QStringLiteral("1/5/20");
    // 4/4/19 comes first both as text and as date, with 20 votes on each side.
    QTest::newRow("a tie between two texts: the first in order wins")
        << 25 << DateCounts{{{2020, 5, 5}, 20}, {{2019, 4, 4}, 20}} << QStringLiteral("4/4/19");
    // Votes are added up by text: 12 for 2001 and 12 for 2101 make 24 and beat the 16 of 2026,
    // although no single date has more than those 16.
    QTest::newRow("two dates a century apart share one text")
        << 25 << DateCounts{{{2001, 3, 14}, 12}, {{2101, 3, 14}, 12}, {{2026, 1, 1}, 16}} << QStringLiteral("3/14/01");
    QTest::newRow("everything in the root") << 0 << DateCounts{{{2024, 2, 29}, 7}} << QStringLiteral("2/29/24");
    QTest::newRow("more files than a worker hands over at once")
        << 40 << DateCounts{{{2022, 7, 1}, 6000}, {{2022, 7, 2}, 5000}, {{1970, 1, 2}, 100}}
        << QStringLiteral("7/1/22");
}

// The workers share the tree in whatever order the scheduler gives them; the
// merged survey is the same as the one a single worker makes.
void TestSurvey::oneAndFourWorkersAgree()
{
    QFETCH(int, folders);
    QFETCH(DateCounts, dates);
    QFETCH(QString, winningText);
    TempDrive drive;
    makeTree(drive, folders, dates);
    const sys::DateFormats formats = twoDigitYears();
    const Survey alone = surveyWithWorkers(drive, formats, 1);
    const report::RankedReport ranked = report::rankSurvey(alone);
    // Comes before the winner is dereferenced, and also stops the test if the single worker's
    // survey did not finish.
    QVERIFY(ranked.winner());
    QCOMPARE(ranked.winner()->text, winningText);
    std::int64_t files = 0;
    for (const auto &[date, count] : dates)
        files += count;
    QCOMPARE(ranked.totalVotes + alone.entriesWithoutTime, files); // each file counted once
    // Repeated because the division of folders among four workers can differ from run to run.
    for (int run = 0; run < 3; ++run) {
        const Survey shared = surveyWithWorkers(drive, formats, 4);
        QCOMPARE(describe(shared.votesPerDate), describe(alone.votesPerDate));
        QCOMPARE(shared.entries, alone.entries);
        QCOMPARE(shared.folders, alone.folders);
        // The root of the drive is counted as well as the folders made by makeTree.
        QCOMPARE(shared.folders, folders + 1);
        QCOMPARE(shared.unreadableFolders, 0);
        QCOMPARE(shared.entriesWithoutTime, alone.entriesWithoutTime);
        QCOMPARE(messageOf(shared), messageOf(alone));
    }
}

void TestSurvey::hiddenTreesDoNotVote()
{
    TempDrive drive;
    drive.makeDir(".cache");
    // Together with .dotfile this makes four hidden files for 2020 against one visible file for
    // 2021, so counting them would change the winner.
    for (const char *name : {".cache/1", ".cache/2", ".cache/3"})
        fileAccessedOn(drive, name, paris(2020, 5, 5));
    fileAccessedOn(drive, ".dotfile", paris(2020, 5, 5));
    fileAccessedOn(drive, "visible", paris(2021, 6, 6));
    const auto outcome = surveyOf(drive);
    QCOMPARE(outcome.survey.entries, 1);
    QVERIFY2(messageOf(outcome.survey).endsWith(QLatin1String("Sunday    06/06/2021")),
             qPrintable(messageOf(outcome.survey)));
}

void TestSurvey::foldersThatCannotBeRead()
{
    TempDrive drive;
    drive.makeDir("open");
    drive.makeDir("locked");
    drive.makeFile("locked/inside");
    drive.makeFile("open/file");
    // Temporary folders are normally closed to other users, so the root, open and its file are
    // opened up for the unprivileged run. After that, locked is the one folder it cannot read.
    chmod(drive.host().constData(), 0755);
    chmod(drive.host("open").constData(), 0755);
    chmod(drive.host("open/file").constData(), 0644);
    chmod(drive.host("locked").constData(), 0);
    const QList<sys::Drive> drives = drive.table().drives();
    const QByteArray root = drive.path();
    // Mode 0 does not stop a privileged user, so the walk has to run without privileges for the
    // folder to be unreadable at all.
    const bool counted = testsupport::runUnprivileged([&] {
        const auto outcome = survey::runSurvey(
            survey::SurveyArgs{root, drives, testsupport::britishFormats(), sys::localUtcOffset, nullptr});
        // The folders read are the root and open. The entries are open, locked and open/file: an
        // unreadable folder still counts as an entry of its parent, but the file inside is never
        // seen.
        return outcome.survey.folders == 2 && outcome.survey.unreadableFolders == 1 && outcome.survey.entries == 3;
    });
    // Reopened before the check, because a failing QVERIFY returns at once and would leave a
    // folder that an ordinary user cannot empty.
    chmod(drive.host("locked").constData(), 0755);
    QVERIFY(counted);
}

// More unreadable folders than the survey names: the first in path order,
// the same with one worker as with four, and the count of them all.
void TestSurvey::unreadableFoldersAreNamedInPathOrder()
{
    TempDrive drive;
    chmod(drive.host().constData(), 0755);
    const int folders = int(survey::NamedUnreadableFolders) + 5;
    QList<QByteArray> names;
    // Folders are made from the highest number down, so the order of creation is the reverse of
    // path order, while prepending keeps names in ascending order for the comparison.
    for (int i = folders - 1; i >= 0; --i) {
        // Padding to five digits makes text order agree with number order: 00009 comes before
        // 00010, whereas 9 would sort after 10.
        names.prepend(QByteArray::number(i).rightJustified(5, '0'));
        drive.makeDir(names.first());
        drive.makeFile(names.first() + "/inside");
        chmod(drive.host(names.first()).constData(), 0);
    }
    const QList<sys::Drive> drives = drive.table().drives();
    const QByteArray root = drive.path();
    const bool named = testsupport::runUnprivileged([&] {
        for (const int workers : {1, 4}) {
            survey::SurveyArgs args{root, drives, testsupport::britishFormats(), sys::localUtcOffset, nullptr};
            args.walkThreads = workers;
            const Survey survey = survey::runSurvey(args).survey;
            // The count covers all the folders, five more than the list of paths may hold.
            if (survey.unreadableFolders != folders || survey.unreadablePaths.size() != survey::NamedUnreadableFolders)
                return false;
            for (std::size_t i = 0; i < survey.unreadablePaths.size(); ++i) {
                if (survey.unreadablePaths[i] != "T:\\" + names[qsizetype(i)])
                    return false;
            }
        }
        return true;
    });
    for (const QByteArray &name : names)
        chmod(drive.host(name).constData(), 0755);
    QVERIFY(named);
    // A plain byte comparison would put the space (32) before the backslash (92). The separator
    // has to sort first, so that what lies in a stays ahead of a sibling named "a b".
    QVERIFY(survey::pathSortsBefore("T:\\a\\b", "T:\\a b"));
    QVERIFY(!survey::pathSortsBefore("T:\\a b", "T:\\a\\b"));
}

void TestSurvey::nothingToCount_data()
{
    QTest::addColumn<bool>("onlyDirectories");
    QTest::newRow("empty drive") << false;
    QTest::newRow("only directories") << true;
}

void TestSurvey::nothingToCount()
{
    QFETCH(bool, onlyDirectories);
    TempDrive drive;
    if (onlyDirectories) {
        drive.makeDir("a");
        drive.makeDir("a/b");
    }
    const auto outcome = surveyOf(drive);
    QCOMPARE(outcome.end, survey::SurveyEnd::Finished);
    // The root itself is a folder that was read, so even an empty drive gives 1, and a and a/b
    // bring it to 3.
    QCOMPARE(outcome.survey.folders, onlyDirectories ? 3 : 1);
    QCOMPARE(outcome.survey.unreadableFolders, 0);
    QVERIFY(outcome.survey.votesPerDate.empty());
    QCOMPARE(messageOf(outcome.survey), QStringLiteral("No file with a last-access date was found on disk T."));
}

void TestSurvey::unknownDriveIsNotWalked()
{
    // With an empty drive list no letter can match, and the outcome must say so rather than look
    // like a finished survey of an empty drive.
    const auto outcome =
        survey::runSurvey(survey::SurveyArgs{"Q:\\", {}, testsupport::britishFormats(), sys::localUtcOffset, nullptr});
    QCOMPARE(outcome.end, survey::SurveyEnd::NoSuchDrive);
}

void TestSurvey::noatimeComesFromTheDriveTable()
{
    TempDrive drive;
    fileAccessedOn(drive, "a", paris(2020, 5, 5));
    QList<sys::Drive> drives = drive.table().drives();
    // Just the entry for T gets noatime, so the result must come from the options of the surveyed
    // drive.
    for (sys::Drive &entry : drives)
        entry.mountOptions = entry.letter == 'T' ? "rw,nosuid,noatime" : "rw";
    const auto outcome = survey::runSurvey(
        survey::SurveyArgs{drive.path(), drives, testsupport::britishFormats(), sys::localUtcOffset, nullptr});
    QCOMPARE(outcome.survey.accessTimes, survey::AccessTimes::NotRecorded);
    QVERIFY(report::resultMessage(report::rankSurvey(outcome.survey)).contains(QLatin1String("\"noatime\"")));
    // The counterpart: the same file with the unaltered table must not give NotRecorded, which
    // ties the answer above to the mount options.
    QVERIFY(surveyOf(drive).survey.accessTimes != survey::AccessTimes::NotRecorded);
}

void TestSurvey::walkReadsOnlyTheSnapshotOfTheDriveTable()
{
    TempDrive drive;
    drive.makeDir("sub");
    fileAccessedOn(drive, "sub/a", paris(2020, 5, 5));
    sys::DriveTable table = drive.table();
    // The list is a copy taken before the table is emptied, and a later change to the table does
    // not reach it.
    const QList<sys::Drive> snapshot = table.drives();
    table.showFolders({}); // as if T: went while the walk runs
    const auto outcome = survey::runSurvey(
        survey::SurveyArgs{drive.path(), snapshot, testsupport::britishFormats(), sys::localUtcOffset, nullptr});
    QCOMPARE(outcome.end, survey::SurveyEnd::Finished);
    // The entries are sub and sub/a, the folders the root and sub. The walk goes into sub, so a
    // lookup in the emptied table there would show up in these counts.
    QCOMPARE(outcome.survey.entries, 2);
    QCOMPARE(outcome.survey.folders, 2);
    QCOMPARE(outcome.survey.unreadableFolders, 0);
    QCOMPARE(totalVotes(outcome.survey), 1);
}

void TestSurvey::filesNeverReadAfterAChange_data()
{
    // Of the last file, which only the second worker may see. Its status
    // change is now (utimensat moves it), so only an access after now is a
    // read after its last change.
    QTest::addColumn<QDateTime>("accessed");
    QTest::addColumn<QDateTime>("written");
    QTest::addColumn<survey::AccessTimes>("accessTimes");
    QTest::addColumn<QString>("doubt");

    const QDateTime now = QDateTime::currentDateTime();
    // An hour ahead leaves room for the file to be made and its status change set before the
    // access time. The other three files still win with 4 April 2021, and none of them was read
    // after its change, hence the doubt about the winner.
    QTest::newRow("one file read after its change")
        << now.addSecs(3600) << now.addSecs(-3600) << survey::AccessTimes::Recorded << "winnerOnlyWritten";
    QTest::newRow("read when written") << paris(2020, 5, 5) << paris(2020, 5, 5) << survey::AccessTimes::NeverAfterWrite
                                       << "neverReadAfterWrite";
    // The access is a day after the write but years before the status change, and the later of the
    // two decides.
    QTest::newRow("read before the change")
        << paris(2020, 5, 5) << paris(2020, 5, 4) << survey::AccessTimes::NeverAfterWrite << "neverReadAfterWrite";
    // The access is later than any change, but 2200 lies beyond the last DOS date, so the file
    // does not count as evidence that reads are recorded.
    QTest::newRow("the only one read after its change has no usable date")
        << paris(2200, 5, 5) << paris(2020, 5, 4) << survey::AccessTimes::NeverAfterWrite << "neverReadAfterWrite";
}

// Every file is accessed and changed at the same instant (an unpacked
// archive), but for the last one in a sub-folder.
void TestSurvey::filesNeverReadAfterAChange()
{
    QFETCH(QDateTime, accessed);
    QFETCH(QDateTime, written);
    QFETCH(survey::AccessTimes, accessTimes);
    QFETCH(QString, doubt);
    TempDrive drive;
    for (const char *name : {"a", "b", "c"}) {
        drive.makeFile(name);
        drive.setTimes(name, paris(2021, 4, 4), paris(2021, 4, 4));
    }
    drive.makeDir("sub");
    drive.makeFile("sub/last");
    drive.setTimes("sub/last", accessed, written);
    // With four workers the file in sub may be seen by a different one than a, b and c, so the
    // merged result must match that of a single worker.
    for (const int workers : {1, 4}) {
        survey::SurveyArgs args{drive.path(), drive.table().drives(), testsupport::britishFormats(),
                                sys::localUtcOffset, nullptr};
        args.walkThreads = workers;
        const auto outcome = survey::runSurvey(args);
        QCOMPARE(outcome.survey.accessTimes, accessTimes);
        const auto doubts = report::rankSurvey(outcome.survey).doubtList;
        // Checked first, because front on an empty list is undefined.
        QCOMPARE(doubts.size(), 1u);
        QCOMPARE(doubts.front().code, doubt);
    }
}

// Stop, asked while the survey counts its first stamps, ends it with no result.
void TestSurvey::stopEndsTheWalkWithoutResult()
{
    TempDrive drive;
    for (int i = 0; i < 20; ++i)
        fileAccessedOn(drive, "f" + QByteArray::number(i), paris(2020, 1, 1 + i));
    survey::SurveyControl control;
    // The control and the zone are declared before the future. Locals are destroyed in reverse
    // order, and the future of std::async waits for its thread, so both outlive the walk.
    HeldZone held;
    // The launch policy is needed: a deferred call would not start until get, and waitUntilReached
    // would block for ever.
    auto walk = std::async(std::launch::async, [&] { return surveyOf(drive, &control, held.zone()); });
    held.waitUntilReached(); // the survey counts its first stamp
    // Asked while the walk is held, so the stop arrives in the middle of the survey whatever the
    // speed of the machine.
    control.requestStop();
    held.release();
    const auto outcome = walk.get();
    QCOMPARE(outcome.end, survey::SurveyEnd::Stopped);
    QVERIFY(outcome.survey.votesPerDate.empty());
}

void TestSurvey::progressIsPostedOnlyWhenAsked()
{
    TempDrive drive;
    drive.makeDir("sub");
    drive.makeFile("sub/x");
    survey::SurveyControl control;
    surveyOf(drive, &control);
    // A control alone is not a request: the finished survey has left nothing to take.
    QVERIFY(!control.takeProgress());

    // The request is made before the survey starts and waits in the control until the walk answers
    // it.
    control.requestProgress();
    surveyOf(drive, &control);
    const auto progress = control.takeProgress();
    QVERIFY(progress);
    QCOMPARE(progress->drivePath, QByteArray("T:\\sub"));
    // The one entry so far is sub itself, found in the root. The file x is not yet counted when
    // the progress is posted.
    QCOMPARE(progress->entries, 1);
    QVERIFY2(!control.takeProgress(), "taken once");
}

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestSurvey)
#include "tst_survey.moc"
