// SPDX-License-Identifier: GPL-3.0-or-later
// The ranked report of a survey and its renderings: the result message, the
// terminal's lines, the details and the JSON rank the same texts in the same
// order, with the same date behind each, and the same doubts.
#include "cli/surveyjson.h"
#include "report/rankedreport.h"
#include "report/reporttexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using DateCounts = QList<QPair<QDate, int>>;

// Lets a QVariant hold a Survey, which the data column of that type in evidenceInEveryFace_data()
// needs. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(survey::Survey)

namespace {

// A fixed day in place of the clock: "in the future" means after 1 June 2026, whenever the tests
// run.
const QDate Today(2026, 6, 1);

// "m/d/yy": two-digit years, so that dates a century apart share a text.
sys::DateFormats twoDigitYears()
{
    return sys::formatsFromLocale(QLocale(QStringLiteral("en_US")));
}

// A survey as the walk would return it, with chosen votes, every file read
// after it was written.
survey::Survey surveyWith(const DateCounts &votes)
{
    // The map adds up dates given twice and puts them in ascending order, so each date yields one
    // entry and the rows may list them in any order.
    std::map<QDate, std::int64_t> perDate;
    for (const auto &[date, count] : votes)
        perDate[date] += count;
    survey::Survey survey;
    survey.driveLetter = 'T';
    // The count is passed twice, as votes and as read votes: no file counts as only written. The
    // empty DaySpan means that no time of day is known.
    for (const auto &[date, count] : perDate)
        survey.votesPerDate.push_back(
            survey::DateVotes{sys::formatDate(twoDigitYears(), date), date, count, count, survey::DaySpan{}});
    survey.today = Today;
    return survey;
}

// One day of a survey with its read votes and the span of its votes, from
// and to local clock times at the given offsets.
struct Day {
    QDate date;
    std::int64_t votes = 0;
    std::int64_t read = 0;
    // Left out, the time is invalid, and surveyOfDays() then gives the day no span.
    QTime from = {};
    QTime to = {};
    // Seconds east of UTC: 3600 is +01:00. The two ends have their own offsets, because the clocks
    // may change between them.
    int fromOffset = 3600;
    int toOffset = 3600;
    // How many of the day's votes fall between the two times. It is given, not computed, and gives
    // the percentage in the evidence line.
    std::int64_t inSpan = 0;
};
using Days = QList<Day>;

// Builds a survey whose days can differ in votes, read votes and span, where surveyWith() counts
// everything as read. Days without a valid start time keep an empty span.
survey::Survey surveyOfDays(const Days &days, survey::AccessTimes accessTimes = survey::AccessTimes::Recorded)
{
    survey::Survey survey;
    survey.driveLetter = 'T';
    survey.today = Today;
    survey.accessTimes = accessTimes;
    for (const Day &day : days) {
        survey::DaySpan span;
        if (day.from.isValid()) {
            span.fromSecond = QDateTime(day.date, day.from, Qt::OffsetFromUTC, day.fromOffset).toSecsSinceEpoch();
            // An end that is not later than the start belongs to the next day: 23:30 to 00:00 ends
            // at the following midnight, half an hour later.
            const QDate toDate = day.to <= day.from ? day.date.addDays(1) : day.date;
            span.toSecond = QDateTime(toDate, day.to, Qt::OffsetFromUTC, day.toOffset).toSecsSinceEpoch();
            span.fromOffset = day.fromOffset;
            span.toOffset = day.toOffset;
            span.votes = day.inSpan;
            span.dayVotes = day.votes;
        }
        survey.votesPerDate.push_back(
            survey::DateVotes{sys::formatDate(twoDigitYears(), day.date), day.date, day.votes, day.read, span});
    }
    // Sorted by date, the order surveyWith() gets from its map, so test rows can name the days in
    // the order that reads best.
    std::sort(survey.votesPerDate.begin(), survey.votesPerDate.end(),
              [](const survey::DateVotes &a, const survey::DateVotes &b) { return a.date < b.date; });
    return survey;
}

QStringList codesOf(const QJsonObject &json)
{
    QStringList codes;
    for (const QJsonValue &doubt : json[u"doubtList"].toArray())
        codes << doubt[u"code"].toString();
    return codes;
}

// One "first..last" text per band of the chart. A band is expected to hold at least one day, since
// its front and back are read unchecked.
QStringList chartDates(const report::RankedReport &ranked)
{
    QStringList dates;
    for (const report::ChartBand &band : ranked.chart)
        dates << band.days.front().date.toString(Qt::ISODate) + QStringLiteral("..")
                + band.days.back().date.toString(Qt::ISODate);
    return dates;
}

// "text votes" of each ranked row.
QStringList rankingOf(const report::RankedReport &ranked)
{
    QStringList rows;
    for (const report::RankedDate &row : ranked.ranked)
        rows << row.text + u' ' + QString::number(row.votes);
    return rows;
}

// Reads the first table of the details back into "text votes" rows. It skips the heading and stops
// at the first empty line, so later tables are left out. Once the padding is collapsed, the words
// are weekday, date and votes: "Thursday 3/12/26 12 votes" gives "3/12/26 12".
QStringList rankingInDetails(const QString &details)
{
    QStringList rows;
    for (const QString &line : details.split(u'\n').mid(1)) {
        if (line.isEmpty())
            break;
        const QStringList words = line.simplified().split(u' ');
        rows << words.value(1) + u' ' + words.value(2);
    }
    return rows;
}

QStringList rankingInJson(const QJsonObject &json)
{
    QStringList rows;
    for (const QJsonValue &entry : json[u"topDates"].toArray())
        rows << entry[u"dateText"].toString() + u' ' + QString::number(entry[u"votes"].toInteger());
    return rows;
}

} // namespace

// Builds surveys by hand, ranks them with rankSurvey() and compares what the different outputs
// make of the one RankedReport. Small readers turn the details text and the JSON back into "text
// votes" rows, so the same expected list serves for all of them. Expected dates are written in the
// two-digit American format, which lets dates a century apart share a text. The other tests cover
// the doubts, the evidence about when files were read or written, the unreadable folders, the JSON
// keys and the bands of the chart.
class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void everyRenderingRanksTheSame_data();
    void everyRenderingRanksTheSame();
    void doubts_data();
    void doubts();
    void detailsLines();
    void evidenceInEveryFace_data();
    void evidenceInEveryFace();
    void unreadableFoldersNamed_data();
    void unreadableFoldersNamed();
    void unreadableFolderNamedByItsBytes();
    void jsonKeepsTheFirstLayout();
    void chartShowsEveryRankedDate_data();
    void chartShowsEveryRankedDate();
};

void TestReport::everyRenderingRanksTheSame_data()
{
    QTest::addColumn<DateCounts>("votes");
    QTest::addColumn<QStringList>("ranking");
    QTest::addColumn<QDate>("standsFor");
    QTest::addColumn<QString>("weekday");
    QTest::addColumn<bool>("future");

    const QDate in2001(2001, 3, 14); // Wednesday
    const QDate in2101(2101, 3, 14); // Monday, the same text 3/14/01
    const QDate newYear(2026, 1, 1);
    // Both dates read 3/14/01, so 3 + 3 = 6 votes beat the 4 of New Year, though neither date
    // would win alone. With three votes each, the past one gives the weekday.
    QTest::newRow("texts shared across centuries are one row; a tie inside goes to the past")
        << DateCounts{{in2001, 3}, {in2101, 3}, {newYear, 4}} << QStringList{"3/14/01 6", "1/1/26 4"} << in2001
        << "Wednesday" << false;
    // 2101 has 4 of the 5 votes and so supplies the weekday. The future doubt still stays away,
    // because a past date shares the text.
    QTest::newRow("the date with most votes stands for its text, even in the future")
        << DateCounts{{in2001, 1}, {in2101, 4}, {newYear, 2}} << QStringList{"3/14/01 5", "1/1/26 2"} << in2101
        << "Monday" << false;
    QTest::newRow("every date behind the winner in the future")
        << DateCounts{{in2101, 3}, {newYear, 2}} << QStringList{"3/14/01 3", "1/1/26 2"} << in2101 << "Monday" << true;
    // Both have 2 votes, and "1/10/26" sorts before "1/2/26" as text, since "1" comes before "2"
    // at the third character. The later date therefore wins.
    QTest::newRow("a tie between texts: the text that sorts first wins and comes first")
        << DateCounts{{QDate(2026, 1, 2), 2}, {QDate(2026, 1, 10), 2}, {QDate(2025, 12, 31), 1}}
        << QStringList{"1/10/26 2", "1/2/26 2", "12/31/25 1"} << QDate(2026, 1, 10) << "Saturday" << false;
    QTest::newRow("one date") << DateCounts{{newYear, 7}} << QStringList{"1/1/26 7"} << newYear << "Thursday" << false;
    QTest::newRow("no vote") << DateCounts{} << QStringList{} << QDate() << QString() << false;
}

void TestReport::everyRenderingRanksTheSame()
{
    QFETCH(DateCounts, votes);
    QFETCH(QStringList, ranking);
    QFETCH(QDate, standsFor);
    QFETCH(QString, weekday);
    QFETCH(bool, future);
    const report::RankedReport ranked = report::rankSurvey(surveyWith(votes));
    QCOMPARE(rankingOf(ranked), ranking);

    const QString message = report::resultMessage(ranked);
    const QStringList lines = report::resultLines(ranked);
    const QJsonObject json = QJsonDocument::fromJson(cli::surveyJson(ranked)).object();
    QCOMPARE(rankingInDetails(report::detailsText(ranked)), ranking);
    QCOMPARE(rankingInJson(json), ranking);
    // The headline itself contains a blank line, so it spans the first two sections of the
    // message. simplified() turns that break into one space, which gives the terminal's single
    // line.
    QCOMPARE(lines.value(0), message.section(QStringLiteral("\r\n\r\n"), 0, 1).simplified());
    QCOMPARE(message.contains(QLatin1String("in the future")), future);
    QCOMPARE(json[u"doubt"].toString().contains(QLatin1String("in the future")), future);
    // Without a vote there is no winner to look at, so the empty case is checked here and must
    // return before the winner is used below.
    if (ranking.isEmpty()) {
        QVERIFY(!ranked.winner());
        QCOMPARE(message, QStringLiteral("No file with a last-access date was found on disk T."));
        QVERIFY(json[u"date"].isNull() && json[u"dateText"].isNull());
        QVERIFY(ranked.chart.empty());
        return;
    }
    const QString winnerText = ranking[0].section(u' ', 0, 0);
    const QString headline = message.section(QStringLiteral("\r\n\r\n"), 0, 1);
    // The weekday is padded to nine characters and followed by a space: "Monday" is followed by
    // four spaces before the date, "Wednesday" by one.
    QVERIFY2(headline.endsWith(weekday.leftJustified(9) + u' ' + winnerText), qPrintable(message));
    // The ISO date shows the full year, so it tells which of the dates sharing a text was chosen.
    QCOMPARE(json[u"date"].toString(), standsFor.toString(Qt::ISODate));
    QCOMPARE(json[u"dateText"].toString(), winnerText);
    QCOMPARE(json[u"weekday"].toString(), weekday);
    QCOMPARE(ranked.winner()->date, standsFor);
}

void TestReport::doubts_data()
{
    QTest::addColumn<survey::AccessTimes>("accessTimes");
    QTest::addColumn<QDate>("winner");
    QTest::addColumn<int>("unreadable");
    QTest::addColumn<QStringList>("doubts"); // a word of each line, in order

    const QDate before = Today.addDays(-3);
    const auto recorded = survey::AccessTimes::Recorded;
    QTest::newRow("recorded, in the past") << recorded << before << 0 << QStringList{};
    // Together with the row for tomorrow this fixes the boundary: the day of the survey itself is
    // not yet the future.
    QTest::newRow("recorded, today") << recorded << Today << 0 << QStringList{};
    QTest::newRow("noatime") << survey::AccessTimes::NotRecorded << before << 0 << QStringList{"noatime"};
    QTest::newRow("in the future") << recorded << Today.addDays(1) << 0 << QStringList{"in the future"};
    QTest::newRow("never read after a change")
        << survey::AccessTimes::NeverAfterWrite << before << 0 << QStringList{"was read after its last change"};
    QTest::newRow("one folder not read") << recorded << before << 1 << QStringList{"1 folder could not be read"};
    // The doubt about access times comes before the one about folders, and the test compares by
    // position.
    QTest::newRow("folders not read, and noatime")
        << survey::AccessTimes::NotRecorded << before << 3 << QStringList{"noatime", "3 folders could not be read"};
    // The doubt about folders must appear even when there is no date it could put in question.
    QTest::newRow("folders not read, and no vote")
        << survey::AccessTimes::Recorded << QDate() << 2 << QStringList{"2 folders could not be read"};
    QTest::newRow("a volume with only the dates of reads")
        << survey::AccessTimes::DateOnly << before << 0 << QStringList{};
}

void TestReport::doubts()
{
    QFETCH(survey::AccessTimes, accessTimes);
    QFETCH(QDate, winner);
    QFETCH(int, unreadable);
    QFETCH(QStringList, doubts);
    // The chosen winner gets 2 votes against 1 for a date in 2020, so it leads the ranking. An
    // invalid date stands for a survey without votes.
    survey::Survey survey =
        surveyWith(winner.isValid() ? DateCounts{{winner, 2}, {QDate(2020, 1, 1), 1}} : DateCounts{});
    survey.accessTimes = accessTimes;
    survey.unreadableFolders = unreadable;
    const report::RankedReport ranked = report::rankSurvey(survey);
    // Checked first, since the loop indexes both lists with the same counter. It also catches a
    // doubt the row does not expect.
    QCOMPARE(ranked.doubts.size(), doubts.size());
    for (qsizetype i = 0; i < doubts.size(); ++i)
        QVERIFY2(ranked.doubts[i].contains(doubts[i]), qPrintable(ranked.doubts[i]));

    const QString message = report::resultMessage(ranked);
    const QString headline = ranked.winner()
        ? report::lastScanMessage('T', ranked.winner()->weekday, ranked.winner()->text)
        : report::nothingToCountMessage('T');
    // Expected form: the headline, a blank line, then one doubt per line. Without doubts nothing
    // may follow the headline, not even the line break.
    QCOMPARE(message, doubts.isEmpty() ? headline : headline + "\r\n\r\n" + ranked.doubts.join("\r\n"));
    QCOMPARE(report::resultLines(ranked).mid(1), ranked.doubts);
}

void TestReport::detailsLines()
{
    DateCounts votes;
    for (int day = 1; day <= 12; ++day)
        votes.append({QDate(2026, 3, day), day}); // 78 votes, March 12th most
    survey::Survey survey = surveyWith(votes);
    survey.entries = 90;
    survey.folders = 7;
    survey.unreadableFolders = 2;
    survey.entriesWithoutTime = 4;
    survey.unreadablePaths = {"T:\\a", "T:\\b"};
    // Entries are in date order, so index 11 is March 12th. It keeps its 12 votes, while the total
    // of read votes drops from 78 to 71.
    survey.votesPerDate[11].readVotes = 5; // March 12th: 7 of its 12 only written
    const QStringList lines = report::detailsText(report::rankSurvey(survey)).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("The 10 most frequent dates:"));
    QCOMPARE(lines.value(1), QStringLiteral("  Thursday  3/12/26       12 votes   15.4 %         5 read"));
    QCOMPARE(lines.value(9), QStringLiteral("  Wednesday 3/4/26         4 votes    5.1 %         4 read"));
    QCOMPARE(lines.value(10), QStringLiteral("  Tuesday   3/3/26         3 votes    3.8 %         3 read"));
    QCOMPARE(lines.value(12), QStringLiteral("The 10 most frequent dates among files read after they were written:"));
    // The second table ranks and counts read votes only: March 11th leads with 11 of 71, which is
    // 15.5 %. March 12th falls back to its 5 read votes.
    QCOMPARE(lines.value(13), QStringLiteral("  Wednesday 3/11/26       11 votes   15.5 %"));
    QCOMPARE(lines.mid(23),
             (QStringList{QString(), QStringLiteral("Entries: 90"), QStringLiteral("Folders: 7"),
                          QStringLiteral("Folders that could not be read: 2"), QStringLiteral("  T:\\a"),
                          QStringLiteral("  T:\\b"), QStringLiteral("Entries without a usable time: 4")}));

    // One date, one vote: no plural.
    const QString one = report::detailsText(report::rankSurvey(surveyWith({{QDate(2026, 3, 1), 1}})));
    QVERIFY2(one.startsWith(
                 QLatin1String("The most frequent date:\n  Sunday    3/1/26        1 vote   100.0 %         1 read\n")),
             qPrintable(one));
    QVERIFY2(one.contains(QLatin1String("\nThe most frequent date among files read after they were written:\n")),
             qPrintable(one));
}

// Surveys as a copy day, a sweep or ordinary use leave them, each rendered in
// every face: the window's message (and the terminal's lines), the details
// and the JSON tell the same evidence.
void TestReport::evidenceInEveryFace_data()
{
    QTest::addColumn<survey::Survey>("survey");
    QTest::addColumn<QString>("evidence"); // the line after the headline; empty: none
    QTest::addColumn<QStringList>("codes"); // of the doubts, in order
    QTest::addColumn<QString>("readHead"); // the text of the first date read after written; empty: none
    QTest::addColumn<QString>("inDetails");

    const QDate copyDay(2026, 5, 21);
    const QDate readDay(2026, 4, 20);
    const QDate changeDay(2026, 3, 29); // Paris goes from +01:00 to +02:00 at 02:00
    // 14100 of the 15000 votes lie in these 45 minutes, hence the 94 % in the rows that use this
    // day.
    const Day sweep{readDay, 15000, 15000, QTime(2, 15), QTime(3, 0), 3600, 3600, 14100};
    // The copy day wins with 20000 votes but none of them read, so its evidence says "written",
    // and the read day comes first in the second ranking.
    QTest::newRow("a copy day beside a read day")
        << surveyOfDays({Day{copyDay, 20000, 0, QTime(10, 0), QTime(10, 30), 3600, 3600, 20000}, sweep})
        << "Its files were written between 10:00 and 10:30, 100 % of that day's votes."
        << QStringList{"winnerOnlyWritten"} << "4/20/26"
        << "The most frequent date among files read after they were written:\n  Monday    4/20/26    15000 votes";
    // The 10 votes of the other day lower the share to 15000 / 15010, shown as 99.9 %.
    QTest::newRow("a read day alone")
        << surveyOfDays({sweep, Day{copyDay, 10, 10}}) << "Read between 02:15 and 03:00, 94 % of that day's votes."
        << QStringList{} << "4/20/26"
        << "  Monday    4/20/26    15000 votes   99.9 %     15000 read  02:15-03:00, 94 %";
    // The winner here was only written as well, but the doubt about the whole drive replaces the
    // one about a single day. It arises although access times are recorded.
    QTest::newRow("everything copied: one doubt, not two")
        << surveyOfDays({Day{copyDay, 20000, 0}, Day{readDay, 5, 0}}) << QString() << QStringList{"neverReadAfterWrite"}
        << QString() << "No file was read after it was last written.";
    QTest::newRow("a day of scattered reads")
        << surveyOfDays({Day{readDay, 400, 400, QTime(8, 0), QTime(20, 0), 7200, 7200, 361}})
        << "Read between 08:00 and 20:00, 90 % of that day's votes." << QStringList{} << "4/20/26"
        << "08:00-20:00, 90 %";
    // In UTC this runs from 00:45 to 01:30, 45 minutes and not the 1:45 the clock suggests. The
    // offsets are printed because the two ends differ in them.
    QTest::newRow("a span across a change of offset")
        << surveyOfDays({Day{changeDay, 100, 100, QTime(1, 45), QTime(3, 30), 3600, 7200, 95}})
        << "Read between 01:45 (UTC+01:00) and 03:30 (UTC+02:00), 95 % of that day's votes." << QStringList{}
        << "3/29/26"
        << "01:45 (UTC+01:00)-03:30 (UTC+02:00), 95 %";
    // The end at 00:00 of the next day is printed as 24:00, so the span does not seem to end
    // before it starts.
    QTest::newRow("a sweep that ends at midnight")
        << surveyOfDays({Day{readDay, 100, 100, QTime(23, 30), QTime(0, 0), 3600, 3600, 100}})
        << "Read between 23:30 and 24:00, 100 % of that day's votes." << QStringList{} << "4/20/26"
        << "23:30-24:00";
    // The same days as in the first row. Without recorded access times nothing can be said about
    // reading, so the evidence, the read ranking and the doubt about the copy day all give way to
    // one doubt.
    QTest::newRow("noatime goes before a copy day")
        << surveyOfDays({Day{copyDay, 20000, 0, QTime(10, 0), QTime(10, 30), 3600, 3600, 20000}, sweep},
                        survey::AccessTimes::NotRecorded)
        << QString() << QStringList{"noAccessTimes"} << QString()
        << "Read or only written, and when: not known: this drive is mounted with \"noatime\"";
    // The given span of 00:00 to 00:15 must not be shown, as a volume that keeps only dates tells
    // nothing about the hour. This is no doubt about the ranking, so the code list stays empty.
    QTest::newRow("a volume that keeps only the date of a read")
        << surveyOfDays({Day{copyDay, 20000, 0, QTime(0, 0), QTime(0, 15), 3600, 3600, 20000}, sweep},
                        survey::AccessTimes::DateOnly)
        << QString() << QStringList{} << QString() << "not known: this drive keeps the date of each read";
}

void TestReport::evidenceInEveryFace()
{
    QFETCH(survey::Survey, survey);
    QFETCH(QString, evidence);
    QFETCH(QStringList, codes);
    QFETCH(QString, readHead);
    QFETCH(QString, inDetails);
    const report::RankedReport ranked = report::rankSurvey(survey);
    const QString message = report::resultMessage(ranked);
    const QStringList lines = report::resultLines(ranked);
    const QString details = report::detailsText(ranked);
    const QJsonObject json = QJsonDocument::fromJson(cli::surveyJson(ranked)).object();

    // The headline takes the first two sections, so everything from the third on is evidence and
    // doubts. SkipEmptyParts yields an empty list when nothing follows.
    const QStringList after =
        message.section(QStringLiteral("\r\n\r\n"), 2).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(after, lines.mid(1));
    // The evidence, if there is any, stands before the doubts.
    QCOMPARE(lines.mid(1), (evidence.isEmpty() ? QStringList{} : QStringList{evidence}) + ranked.doubts);
    QCOMPARE(codesOf(json), codes);
    QCOMPARE(json[u"doubts"].toArray().size(), codes.size());
    // The JSON carries each doubt twice, as a plain string and as an object with a code. The texts
    // must agree at the same index.
    for (qsizetype i = 0; i < codes.size(); ++i)
        QCOMPARE(json[u"doubtList"][i][u"text"].toString(), json[u"doubts"][i].toString());
    QVERIFY2(details.contains(inDetails), qPrintable(details));
    if (codes.contains(QLatin1String("winnerOnlyWritten")))
        QVERIFY2(
            message.contains(QStringLiteral("were copied, saved or unpacked that day, not read")
                             + QStringLiteral(" (a file renamed, moved or given other rights after it was read "
                                              "counts as not read too). Among files read after they were "
                                              "written, the most frequent date is Monday 4/20/26, with 15000 votes.")),
            qPrintable(message));
    QCOMPARE(ranked.readRanked.empty() ? QString() : ranked.readRanked.front().text, readHead);
    QCOMPARE(json[u"readsKnown"].toBool(), ranked.readsKnown());
    if (ranked.readsKnown()) {
        QCOMPARE(json[u"readTopDates"][0][u"dateText"].toString(), readHead);
        // The span may be null only if the row expects no evidence and the winner has no valid
        // span either.
        QCOMPARE(json[u"span"].isNull(), evidence.isEmpty() && !ranked.winner()->span.isValid());
    } else {
        // Where reads are not known, the values must be null and not zero or empty, which would
        // claim that nothing was read. A reason has to be given instead.
        QVERIFY(json[u"readTopDates"].isNull() && json[u"span"].isNull() && json[u"readVotes"].isNull());
        QVERIFY(!json[u"readsUnknownReason"].toString().isEmpty());
        QVERIFY2(!details.contains(QLatin1String(" read ")), qPrintable(details));
    }
}

void TestReport::unreadableFoldersNamed_data()
{
    // "kept" is the number of paths stored in the survey, "count" the number of folders that
    // failed. A survey may count more than it stores.
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("tail"); // of the details' folder lines

    QTest::newRow("none") << 0 << 0 << QStringList{"Folders that could not be read: 0"};
    QTest::newRow("three") << 3 << 3 << QStringList{"  T:\\dir2", "  T:\\dir3"};
    // The details name ten folders at most, so 12 - 10 = 2 are left to mention.
    QTest::newRow("more than the details show") << 12 << 12 << QStringList{"  T:\\dir9", "  T:\\dir10", "  and 2 more"};
    // The remainder is taken from the full count and not from the 1000 paths kept: 250000 - 10 =
    // 249990.
    QTest::newRow("more than the survey keeps") << 1000 << 250000 << QStringList{"  T:\\dir10", "  and 249990 more"};
}

void TestReport::unreadableFoldersNamed()
{
    QFETCH(int, kept);
    QFETCH(int, count);
    QFETCH(QStringList, tail);
    survey::Survey survey = surveyWith({{QDate(2026, 3, 1), 2}});
    survey.unreadableFolders = count;
    survey.driveRoot = "T:\\";
    survey.hostRoot = "/media/t";
    for (int i = 1; i <= kept; ++i)
        survey.unreadablePaths.push_back("T:\\dir" + QByteArray::number(i));
    const report::RankedReport ranked = report::rankSurvey(survey);
    QStringList lines = report::detailsText(ranked).split(u'\n');
    // Dropped so that the folder lines are the last ones and can be compared from the end, however
    // many there are.
    lines.removeLast(); // entries without a usable time
    QCOMPARE(lines.mid(lines.size() - tail.size()), tail);

    const QJsonObject json = QJsonDocument::fromJson(cli::surveyJson(ranked)).object();
    QCOMPARE(json[u"unreadableFolders"].toInteger(), count);
    const QJsonArray named = json[u"unreadableFolderList"].toArray();
    // The JSON names every path the survey kept and does not stop at ten as the details do.
    QCOMPARE(named.size(), kept);
    if (kept > 0) {
        QCOMPARE(named[0][u"path"].toString(), QStringLiteral("T:\\dir1"));
        QCOMPARE(QByteArray::fromBase64(named[0][u"hostPathBytes"].toString().toLatin1()), QByteArray("/media/t/dir1"));
    }
    // True only in the last row. Twelve folders, all kept, are not truncated here, although the
    // details shorten them.
    QCOMPARE(json[u"unreadableFoldersTruncated"].toBool(), count > kept);
}

// A folder whose name holds its own "\\" is named by its real bytes, never by
// the "/" that carries that byte inside a drive path.
void TestReport::unreadableFolderNamedByItsBytes()
{
    survey::Survey survey = surveyWith({{QDate(2026, 3, 1), 2}});
    survey.driveRoot = "T:\\";
    survey.hostRoot = "/media/t";
    survey.unreadableFolders = 1;
    survey.unreadablePaths.push_back("T:\\docs\\back/slash");
    const QJsonObject json = QJsonDocument::fromJson(cli::surveyJson(report::rankSurvey(survey))).object();
    const QJsonObject folder = json[u"unreadableFolderList"].toArray()[0].toObject();
    // The backslash that belongs to the name is written as the four characters \x5C, so that it
    // cannot be taken for a separator.
    QCOMPARE(folder[u"path"].toString(), QStringLiteral("T:\\docs\\back\\x5Cslash"));
    // Two exchanges happen on the way to the host path: the separating backslashes become "/", and
    // the "/" inside the name becomes the backslash it stands for.
    QCOMPARE(QByteArray::fromBase64(folder[u"hostPathBytes"].toString().toLatin1()),
             QByteArray("/media/t/docs/back\\slash"));
}

// Scripts written for the first layout read the same keys with the same types.
void TestReport::jsonKeepsTheFirstLayout()
{
    survey::Survey survey = surveyWith({{QDate(2026, 3, 1), 2}, {QDate(2026, 3, 2), 1}});
    survey.unreadableFolders = 1;
    const QJsonObject json = QJsonDocument::fromJson(cli::surveyJson(report::rankSurvey(survey))).object();
    // The version number is 2, while the keys checked below keep the types that readers of the
    // first layout expect.
    QCOMPARE(json[u"formatVersion"].toInt(), 2);
    QVERIFY(json[u"doubts"].isArray() && json[u"doubts"][0].isString());
    QVERIFY(json[u"doubt"].isString());
    // Qt reports any JSON number as a double, whole numbers included, so this does not ask for a
    // fraction.
    QVERIFY(json[u"unreadableFolders"].isDouble());
    QVERIFY(json[u"accessTimesRecorded"].isBool());
    for (const char *key : {"drive", "driveRoot", "hostPath", "hostPathBytes", "date", "dateText", "weekday"})
        QVERIFY2(json[QLatin1String(key)].isString(), key);
    for (const char *key : {"votes", "share", "totalVotes", "entries", "folders", "entriesWithoutTime", "seconds"})
        QVERIFY2(json[QLatin1String(key)].isDouble(), key);
    const QJsonObject top = json[u"topDates"][0].toObject();
    for (const char *key : {"date", "dateText", "weekday"})
        QVERIFY2(top[QLatin1String(key)].isString(), key);
    QVERIFY(top[u"votes"].isDouble() && top[u"share"].isDouble());
}

void TestReport::chartShowsEveryRankedDate_data()
{
    QTest::addColumn<DateCounts>("votes");
    QTest::addColumn<QStringList>("bands");

    const QDate winner(2026, 3, 1);
    // Day -60 is 2025-12-31. The band reaches two days beyond the outermost ranked dates, from
    // December 29th to March 12th.
    QTest::newRow("weeks before the winner, and a few days after")
        << DateCounts{{winner, 5}, {winner.addDays(-59), 2}, {winner.addDays(-60), 4}, {winner.addDays(9), 1}}
        << QStringList{"2025-12-29..2026-03-12"};
    // The winner's band starts 59 days before it even though no vote lies there: March 1st goes
    // back to January 1st. The outlier gets only its own day and two on either side.
    QTest::newRow("an outlier years later is a band of its own")
        << DateCounts{{winner, 50}, {QDate(2031, 5, 5), 1}, {winner.addDays(-3), 9}}
        << QStringList{"2026-01-01..2026-03-03", "2031-05-03..2031-05-07"};
    QTest::newRow("ranked dates far before the winner")
        << DateCounts{{QDate(2026, 12, 17), 60000}, {QDate(1980, 1, 1), 30493}, {QDate(2025, 6, 24), 18683}}
        << QStringList{"1979-12-30..1980-01-03", "2025-06-22..2025-06-26", "2026-10-19..2026-12-19"};
    // With two days around each date, gaps of four and three days remain, March 4th to 7th and
    // 13th to 15th. They are filled rather than splitting the band.
    QTest::newRow("near dates join one band")
        << DateCounts{{winner, 5}, {winner.addDays(9), 3}, {winner.addDays(17), 2}}
        << QStringList{"2026-01-01..2026-03-20"};
}

void TestReport::chartShowsEveryRankedDate()
{
    QFETCH(DateCounts, votes);
    QFETCH(QStringList, bands);
    const report::RankedReport ranked = report::rankSurvey(surveyWith(votes));
    QCOMPARE(chartDates(ranked), bands);
    // Collects the date found under each rank while walking the bands, to be held against the
    // ranking afterwards.
    std::map<int, QDate> ranks;
    for (const report::ChartBand &band : ranked.chart) {
        for (std::size_t i = 0; i < band.days.size(); ++i) {
            // Days within a band follow each other without a gap, so days without votes have an
            // entry too.
            if (i > 0)
                QCOMPARE(band.days[i - 1].date.addDays(1), band.days[i].date);
            // Ranks start at 1; days that are not in the ranking are passed over here.
            if (band.days[i].rank > 0)
                ranks[band.days[i].rank] = band.days[i].date;
            for (const auto &[date, count] : votes) {
                if (date == band.days[i].date)
                    QCOMPARE(band.days[i].votes, count);
            }
        }
    }
    // Equal sizes and the lookup below together show that each ranked date appears in the chart
    // under its own rank. The index is raised by one because ranks count from 1.
    QCOMPARE(ranks.size(), ranked.ranked.size());
    for (std::size_t i = 0; i < ranked.ranked.size(); ++i)
        QCOMPARE(ranks[int(i) + 1], ranked.ranked[i].date);
}

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
