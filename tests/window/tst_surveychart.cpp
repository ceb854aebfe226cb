// SPDX-License-Identifier: GPL-3.0-or-later
// The chart of a survey: every ranked date has a column of its own, inside
// the widget, apart from its neighbours, at the least size the chart asks for
// as at a wider one; an outlier years away does not squeeze the other days;
// a screen reader hears every ranked date; every bar stands out from the
// chart's base, light or dark.
#include "report/rankedreport.h"
#include "sys/localeformats.h"
#include "sys/machine.h"
#include "window/surveychart.h"
#include "window/windowlook.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using DateCounts = QList<QPair<QDate, int>>;
Q_DECLARE_METATYPE(DateCounts)

namespace {

// The date formats of the machine the tests run on.
sys::DateFormats formats()
{
    return sys::thisMachine().formats;
}

report::RankedReport reportOf(const DateCounts &votes)
{
    survey::Survey survey;
    survey.driveLetter = 'T';
    survey.today = QDate(2026, 12, 17);
    std::map<QDate, std::int64_t> perDate;
    for (const auto &[date, count] : votes)
        perDate[date] += count;
    for (const auto &[date, count] : perDate)
        survey.votesPerDate.push_back(
            survey::DateVotes{sys::formatDate(formats(), date), date, count, count, survey::DaySpan{}});
    return report::rankSurvey(survey);
}

} // namespace

class TestSurveyChart : public QObject
{
    Q_OBJECT

private slots:
    void everyRankedDateHasItsOwnColumn_data();
    void everyRankedDateHasItsOwnColumn();
    void barsStandOutFromALightOrADarkBase_data();
    void barsStandOutFromALightOrADarkBase();
};

void TestSurveyChart::everyRankedDateHasItsOwnColumn_data()
{
    QTest::addColumn<DateCounts>("votes");

    const QDate winner(2026, 10, 10);
    QTest::newRow("an outlier in 2031") << DateCounts{{winner, 500}, {winner.addDays(-1), 30}, {QDate(2031, 5, 5), 1}};
    QTest::newRow("a system drive: install days far before the winner")
        << DateCounts{{QDate(2026, 12, 17), 60000}, {QDate(1980, 1, 1), 30493}, {QDate(2025, 6, 24), 18683}};
    DateCounts tenInARow;
    for (int day = 0; day < 12; ++day)
        tenInARow.append({winner.addDays(day), 100 - day});
    QTest::newRow("ranked days side by side") << tenInARow;
    DateCounts tenFarApart;
    for (int year = 0; year < 12; ++year)
        tenFarApart.append({QDate(1990 + 3 * year, 1 + year, 10), 200 - year});
    QTest::newRow("ranked days years apart") << tenFarApart;
}

void TestSurveyChart::everyRankedDateHasItsOwnColumn()
{
    QFETCH(DateCounts, votes);
    const report::RankedReport ranked = reportOf(votes);
    window::SurveyChart chart(ranked, formats());
    for (const QSize size : {chart.minimumSizeHint(), chart.sizeHint(), QSize(1200, 200)}) {
        chart.resize(size);
        const auto columns = chart.dayColumns();
        std::map<int, window::SurveyChart::DayColumn> byRank;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            QVERIFY(columns[i].width >= window::SurveyChart::MinDayWidth);
            QVERIFY2(columns[i].left + columns[i].width <= chart.width(), qPrintable(QString::number(chart.width())));
            if (i > 0)
                QVERIFY(columns[i].left >= columns[i - 1].left + columns[i - 1].width);
            if (columns[i].day.rank > 0)
                byRank[columns[i].day.rank] = columns[i];
        }
        const std::size_t shown = std::min(ranked.ranked.size(), report::RankedShown);
        QCOMPARE(byRank.size(), shown);
        for (std::size_t i = 0; i < shown; ++i) {
            QCOMPARE(byRank[int(i) + 1].day.date, ranked.ranked[i].date);
            QVERIFY(chart.accessibleDescription().contains(ranked.ranked[i].text));
        }
    }
    QVERIFY(chart.accessibleDescription().contains(QLatin1String("the date found")));
}

void TestSurveyChart::barsStandOutFromALightOrADarkBase_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light theme") << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("dark theme") << QColor(35, 35, 35) << QColor(255, 255, 255);
}

// The colour drawn most in a day's column, leaving out the base and the
// text's colour (the axis): the bar's.
QColor barColourIn(const QImage &picture, int x, const QColor &base, const QColor &text)
{
    std::map<QRgb, int> drawn;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb pixel = picture.pixel(x, y);
        if (pixel != base.rgb() && pixel != text.rgb())
            ++drawn[pixel];
    }
    const auto most =
        std::max_element(drawn.begin(), drawn.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    return most == drawn.end() ? base : QColor(most->first);
}

// Graphics need 3:1 against what is around them: each ranked day's bar and
// the others', on the base of a light and of a dark theme.
void TestSurveyChart::barsStandOutFromALightOrADarkBase()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    const QDate winner(2026, 10, 10);
    DateCounts votes{{winner, 90}, {winner.addDays(-3), 60}, {winner.addDays(-9), 40}};
    for (int day = 10; day < 20; ++day)
        votes.append({winner.addDays(-day), 5}); // beyond the ten ranked: bars of days not ranked
    window::SurveyChart chart(reportOf(votes), formats());
    QPalette palette = chart.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    chart.setPalette(palette);
    chart.resize(chart.sizeHint());
    const QImage picture = chart.grab().toImage();
    bool sawUnranked = false;
    for (const window::SurveyChart::DayColumn &column : chart.dayColumns()) {
        if (column.day.votes == 0)
            continue;
        const QColor bar = barColourIn(picture, column.left + (column.width - 1) / 2, base, text);
        const double ratio = window::look::contrastRatio(bar, base);
        sawUnranked = sawUnranked || column.day.rank == 0;
        QVERIFY2(ratio >= 3.0,
                 qPrintable(QStringLiteral("the bar of %1 (rank %2): %3 against the base, %4:1")
                                .arg(column.day.date.toString(Qt::ISODate))
                                .arg(column.day.rank)
                                .arg(bar.name())
                                .arg(ratio)));
    }
    QVERIFY(sawUnranked);
}

QTEST_MAIN(TestSurveyChart)
#include "tst_surveychart.moc"
