// The locale's date and time formats: what is written reads back, in every
// locale, and the parse follows the short date's order and year rules.
#include "sys/localeformats.h"

#include <QTest>

using sys::DateFormats;
using sys::DateTimeFields;

class TestLocaleFormats : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void formatThenParse_data();
    void formatThenParse();
    void parseRules_data();
    void parseRules();
    void dateOnlyParseRefusesTimes();
};

void TestLocaleFormats::pictures_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("longTime");

    QTest::newRow("C has no numeric short date") << "C"
                                                 << "m/d/yy"
                                                 << "/"
                                                 << "hh:mm:ss";
    QTest::newRow("en_US") << "en_US"
                           << "m/d/yy"
                           << "/"
                           << "h:mm:ss AMPM";
    QTest::newRow("en_GB") << "en_GB"
                           << "dd/mm/yyyy"
                           << "/"
                           << "hh:mm:ss";
    QTest::newRow("de_DE") << "de_DE"
                           << "dd/mm/yy"
                           << "."
                           << "hh:mm:ss";
    QTest::newRow("ja_JP year first") << "ja_JP"
                                      << "yyyy/mm/dd"
                                      << "/"
                                      << "h:mm:ss";
}

void TestLocaleFormats::pictures()
{
    QFETCH(QString, locale);
    QFETCH(QString, shortDate);
    QFETCH(QString, separator);
    QFETCH(QString, longTime);
    const DateFormats formats = sys::formatsFromLocale(QLocale(locale));
    QCOMPARE(formats.shortDatePicture(), shortDate);
    QCOMPARE(QString(formats.dateSeparator), separator);
    QCOMPARE(formats.longTimePicture(), longTime);
}

void TestLocaleFormats::formatThenParse_data()
{
    QTest::addColumn<QString>("locale");
    const char *locales[] = {"C", "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "nl_NL", "ar_EG", "bg_BG", "ko_KR"};
    for (const char *locale : locales)
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void TestLocaleFormats::formatThenParse()
{
    QFETCH(QString, locale);
    const DateFormats formats = sys::formatsFromLocale(QLocale(locale));
    const DateTimeFields moments[] = {
        {2026, 12, 16, 0, 0, 0}, // midnight: no time part
        {2026, 12, 16, 0, 0, 2}, // just after midnight
        {2026, 12, 16, 12, 0, 0}, // noon
        {2026, 1, 2, 12, 30, 58}, // just after noon
        {2026, 6, 30, 23, 59, 58}, // last step of a day
        {2001, 9, 9, 1, 46, 40},   {2099, 2, 28, 9, 5, 4},
    };
    for (const DateTimeFields &moment : moments) {
        const QString text = sys::formatDateTime(formats, moment);
        const auto parsed = sys::parseDateTime(formats, text, 2026);
        QVERIFY2(parsed, qPrintable(locale + ": " + text));
        QCOMPARE(parsed->date, QDate(moment.year, moment.month, moment.day));
        const bool midnight = moment.hour == 0 && moment.minute == 0 && moment.second == 0;
        QCOMPARE(parsed->hasTime, !midnight);
        QCOMPARE(parsed->hour, moment.hour);
        QCOMPARE(parsed->minute, moment.minute);
        QCOMPARE(parsed->second, moment.second);
    }
}

void TestLocaleFormats::parseRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: the parse fails

    // m/d/yy, read in 2026
    QTest::newRow("two-digit year in this century") << "10/10/98" << QDate(2098, 10, 10);
    QTest::newRow("four-digit year") << "10/10/1998" << QDate(1998, 10, 10);
    QTest::newRow("two numbers take this year") << "12/16" << QDate(2026, 12, 16);
    QTest::newRow("leading blanks") << "  12/16/26" << QDate(2026, 12, 16);
    QTest::newRow("time after blanks") << "12/16/26   3:04:05 PM" << QDate(2026, 12, 16);
    QTest::newRow("empty text") << "" << QDate();
    QTest::newRow("one number") << "12" << QDate();
    QTest::newRow("February 30") << "2/30/26" << QDate();
    QTest::newRow("wrong separator") << "12.16.26" << QDate();
    QTest::newRow("time without blank") << "12/16/26x" << QDate();
    QTest::newRow("bad time") << "12/16/26 25:00:00" << QDate();
    QTest::newRow("thirteen PM") << "12/16/26 13:00:00 PM" << QDate();
    QTest::newRow("text after the time") << "12/16/26 1:00:00 PM x" << QDate();
}

void TestLocaleFormats::parseRules()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const auto parsed = sys::parseDateTime(sys::formatsFromLocale(QLocale(QStringLiteral("en_US"))), text, 2026);
    QCOMPARE(parsed.has_value(), date.isValid());
    if (parsed)
        QCOMPARE(parsed->date, date);
}

void TestLocaleFormats::dateOnlyParseRefusesTimes()
{
    const DateFormats formats = sys::formatsFromLocale(QLocale(QStringLiteral("de_DE")));
    QCOMPARE(sys::parseDate(formats, QStringLiteral("16.12.26"), 2026), QDate(2026, 12, 16));
    QVERIFY(!sys::parseDate(formats, QStringLiteral("16.12.26 10:00:00"), 2026));
    QVERIFY(!sys::parseDate(formats, QString(), 2026));
}

QTEST_GUILESS_MAIN(TestLocaleFormats)
#include "tst_localeformats.moc"
