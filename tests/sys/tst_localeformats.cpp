// SPDX-License-Identifier: GPL-3.0-or-later
// The locale's date and time formats: the pictures read from each locale, and
// dates with and without a time of day written in them.
#include "sys/localeformats.h"

#include <QTest>

using sys::DateFormats;
using sys::DateTimeFields;

// Two tables check the two steps in turn: pictures() what formatsFromLocale() makes of a locale,
// and written() the text formatDateTime() builds from that result. A wrong picture can therefore
// fail rows in both.
class TestLocaleFormats : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void written_data();
    void written();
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
    // The slash in a picture only marks where the separator goes: the locale's own is kept apart,
    // so this picture writes 30 June 2026 as 30.06.26.
    QTest::newRow("de_DE") << "de_DE"
                           << "dd/mm/yy"
                           << "."
                           << "hh:mm:ss";
    // A single h leaves the hour unpadded: 1:46:40 here, where hh would give 01:46:40.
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
    // Turned into a QString because QCOMPARE wants both sides to be of the same type.
    QCOMPARE(QString(formats.dateSeparator), separator);
    QCOMPARE(formats.longTimePicture(), longTime);
}

void TestLocaleFormats::written_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<DateTimeFields>("moment");
    QTest::addColumn<QString>("text");

    // The fields are year, month, day, hour, minute and second. With the last three all zero, only
    // the date is written.
    QTest::newRow("midnight has no time") << "en_US" << DateTimeFields{2026, 12, 16, 0, 0, 0} << "12/16/26";
    // One field of the time that is not zero is enough to bring the whole time back, and hour 0
    // reads as 12 AM.
    QTest::newRow("two seconds past midnight")
        << "en_US" << DateTimeFields{2026, 12, 16, 0, 0, 2} << "12/16/26 12:00:02 AM";
    // Hour 12 stays 12 and becomes PM, while the m/d picture writes month 1 and day 2 without a
    // leading zero.
    QTest::newRow("just after noon") << "en_US" << DateTimeFields{2026, 1, 2, 12, 30, 58} << "1/2/26 12:30:58 PM";
    QTest::newRow("day first, 24 hours") << "de_DE" << DateTimeFields{2026, 6, 30, 23, 59, 58} << "30.06.26 23:59:58";
    QTest::newRow("year first") << "ja_JP" << DateTimeFields{2001, 9, 9, 1, 46, 40} << "2001/09/09 1:46:40";
}

void TestLocaleFormats::written()
{
    QFETCH(QString, locale);
    QFETCH(DateTimeFields, moment);
    QFETCH(QString, text);
    QCOMPARE(sys::formatDateTime(sys::formatsFromLocale(QLocale(locale)), moment), text);
}

QTEST_GUILESS_MAIN(TestLocaleFormats)
#include "tst_localeformats.moc"
