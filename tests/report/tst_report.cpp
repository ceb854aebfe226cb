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

namespace {

const QDate Today(2026, 6, 1);

// "m/d/yy": two-digit years, so that dates a century apart share a text.
sys::DateFormats twoDigitYears()
{
    return sys::formatsFromLocale(QLocale(QStringLiteral("en_US")));
}

// A survey as the walk would return it, with chosen votes.
scan::Survey surveyWith(const DateCounts &votes)
{
    std::map<QDate, std::int64_t> perDate;
    for (const auto &[date, count] : votes)
        perDate[date] += count;
    scan::Survey survey;
    survey.driveLetter = 'T';
    for (const auto &[date, count] : perDate)
        survey.votesPerDate.push_back(scan::DateVotes{sys::formatDate(twoDigitYears(), date), date, count});
    survey.today = Today;
    return survey;
}

// "text votes" of each ranked row.
QStringList rankingOf(const report::RankedReport &ranked)
{
    QStringList rows;
    for (const report::RankedDate &row : ranked.ranked)
        rows << row.text + u' ' + QString::number(row.votes);
    return rows;
}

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

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void everyRenderingRanksTheSame_data();
    void everyRenderingRanksTheSame();
    void doubts_data();
    void doubts();
    void detailsLines();
    void chartRunsUpToTheLatestVoteOrToday_data();
    void chartRunsUpToTheLatestVoteOrToday();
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
    QTest::newRow("texts shared across centuries are one row; a tie inside goes to the past")
        << DateCounts{{in2001, 3}, {in2101, 3}, {newYear, 4}} << QStringList{"3/14/01 6", "1/1/26 4"} << in2001
        << "Wednesday" << false;
    QTest::newRow("the date with most votes stands for its text, even in the future")
        << DateCounts{{in2001, 1}, {in2101, 4}, {newYear, 2}} << QStringList{"3/14/01 5", "1/1/26 2"} << in2101
        << "Monday" << false;
    QTest::newRow("every date behind the winner in the future")
        << DateCounts{{in2101, 3}, {newYear, 2}} << QStringList{"3/14/01 3", "1/1/26 2"} << in2101 << "Monday" << true;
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
    QCOMPARE(lines.value(0), message.section(QStringLiteral("\r\n\r\n"), 0, 1).simplified());
    QCOMPARE(message.contains(QLatin1String("in the future")), future);
    QCOMPARE(json[u"doubt"].toString().contains(QLatin1String("in the future")), future);
    if (ranking.isEmpty()) {
        QVERIFY(!ranked.winner());
        QCOMPARE(message, QStringLiteral("No file with a last-access date was found on disk T."));
        QVERIFY(json[u"date"].isNull() && json[u"dateText"].isNull());
        QVERIFY(ranked.chart.empty());
        return;
    }
    const QString winnerText = ranking[0].section(u' ', 0, 0);
    const QString headline = message.section(QStringLiteral("\r\n\r\n"), 0, 1);
    QVERIFY2(headline.endsWith(weekday.leftJustified(9) + u' ' + winnerText), qPrintable(message));
    QCOMPARE(json[u"date"].toString(), standsFor.toString(Qt::ISODate));
    QCOMPARE(json[u"dateText"].toString(), winnerText);
    QCOMPARE(json[u"weekday"].toString(), weekday);
    QCOMPARE(ranked.winner()->date, standsFor);
}

void TestReport::doubts_data()
{
    QTest::addColumn<scan::AccessTimes>("accessTimes");
    QTest::addColumn<QDate>("winner");
    QTest::addColumn<int>("unreadable");
    QTest::addColumn<QStringList>("doubts"); // a word of each line, in order

    const QDate before = Today.addDays(-3);
    const auto recorded = scan::AccessTimes::Recorded;
    QTest::newRow("recorded, in the past") << recorded << before << 0 << QStringList{};
    QTest::newRow("recorded, today") << recorded << Today << 0 << QStringList{};
    QTest::newRow("noatime") << scan::AccessTimes::NotRecorded << before << 0 << QStringList{"noatime"};
    QTest::newRow("in the future") << recorded << Today.addDays(1) << 0 << QStringList{"in the future"};
    QTest::newRow("never read after a change")
        << scan::AccessTimes::NeverAfterWrite << before << 0 << QStringList{"was read after its last change"};
    QTest::newRow("one folder not read") << recorded << before << 1 << QStringList{"1 folder could not be read"};
    QTest::newRow("folders not read, and noatime")
        << scan::AccessTimes::NotRecorded << before << 3 << QStringList{"noatime", "3 folders could not be read"};
    QTest::newRow("folders not read, and no vote")
        << scan::AccessTimes::Recorded << QDate() << 2 << QStringList{"2 folders could not be read"};
}

void TestReport::doubts()
{
    QFETCH(scan::AccessTimes, accessTimes);
    QFETCH(QDate, winner);
    QFETCH(int, unreadable);
    QFETCH(QStringList, doubts);
    scan::Survey survey = surveyWith(winner.isValid() ? DateCounts{{winner, 2}, {QDate(2020, 1, 1), 1}} : DateCounts{});
    survey.accessTimes = accessTimes;
    survey.unreadableFolders = unreadable;
    const report::RankedReport ranked = report::rankSurvey(survey);
    QCOMPARE(ranked.doubts.size(), doubts.size());
    for (qsizetype i = 0; i < doubts.size(); ++i)
        QVERIFY2(ranked.doubts[i].contains(doubts[i]), qPrintable(ranked.doubts[i]));

    const QString message = report::resultMessage(ranked);
    const QString headline = ranked.winner()
        ? report::lastScanMessage('T', ranked.winner()->weekday, ranked.winner()->text)
        : report::nothingToCountMessage('T');
    QCOMPARE(message, doubts.isEmpty() ? headline : headline + "\r\n\r\n" + ranked.doubts.join("\r\n"));
    QCOMPARE(report::resultLines(ranked).mid(1), ranked.doubts);
}

void TestReport::detailsLines()
{
    DateCounts votes;
    for (int day = 1; day <= 12; ++day)
        votes.append({QDate(2026, 3, day), day}); // 78 votes, March 12th most
    scan::Survey survey = surveyWith(votes);
    survey.entries = 90;
    survey.folders = 7;
    survey.unreadableFolders = 2;
    survey.entriesWithoutTime = 4;
    const QStringList lines = report::detailsText(report::rankSurvey(survey)).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("The 10 most frequent dates:"));
    QCOMPARE(lines.value(1), QStringLiteral("  Thursday  3/12/26       12 votes   15.4 %"));
    QCOMPARE(lines.value(9), QStringLiteral("  Wednesday 3/4/26         4 votes    5.1 %"));
    QCOMPARE(lines.value(10), QStringLiteral("  Tuesday   3/3/26         3 votes    3.8 %"));
    QCOMPARE(lines.mid(11),
             (QStringList{QString(), QStringLiteral("Entries: 90"), QStringLiteral("Folders: 7"),
                          QStringLiteral("Folders that could not be read: 2"),
                          QStringLiteral("Entries without a usable time: 4")}));
}

void TestReport::chartRunsUpToTheLatestVoteOrToday_data()
{
    QTest::addColumn<DateCounts>("votes");
    QTest::addColumn<QDate>("last");

    const QDate winner(2026, 3, 1);
    QTest::newRow("later votes than the winner's: up to today")
        << DateCounts{{winner, 5}, {winner.addDays(-59), 2}, {winner.addDays(-60), 4}, {winner.addDays(9), 1}} << Today;
    QTest::newRow("a vote after today: up to that vote")
        << DateCounts{{winner, 5}, {Today.addDays(30), 1}} << Today.addDays(30);
    QTest::newRow("the winner in the future") << DateCounts{{Today.addDays(400), 5}} << Today.addDays(400);
}

void TestReport::chartRunsUpToTheLatestVoteOrToday()
{
    QFETCH(DateCounts, votes);
    QFETCH(QDate, last);
    const report::RankedReport ranked = report::rankSurvey(surveyWith(votes));
    const std::vector<report::ChartDay> &chart = ranked.chart;
    const QDate first = ranked.winner()->date.addDays(-report::ChartDaysBeforeWinner);
    QCOMPARE(chart.front().date, first);
    QCOMPARE(chart.back().date, last);
    QCOMPARE(qint64(chart.size()), first.daysTo(last) + 1);
    std::int64_t shown = 0;
    std::int64_t inRange = 0;
    for (const report::ChartDay &day : chart)
        shown += day.votes;
    for (const auto &[date, count] : votes)
        inRange += date >= first ? count : 0;
    QCOMPARE(shown, inRange);
}

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
