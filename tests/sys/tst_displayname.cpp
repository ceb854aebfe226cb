// SPDX-License-Identifier: GPL-3.0-or-later
// The text shown for names kept as bytes: valid UTF-8 as it reads, every
// other byte written out, so that different names never look the same.
#include "sys/displayname.h"

#include <QTest>

class TestDisplayName : public QObject
{
    Q_OBJECT

private slots:
    void shownText_data();
    void shownText();
    void namesDifferingInInvalidBytesLookDifferent();
    void entryNames_data();
    void entryNames();
};

void TestDisplayName::shownText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain ASCII") << QByteArray("a.txt") << QStringLiteral("a.txt");
    QTest::newRow("valid UTF-8 as it reads") << QByteArray("caf\xc3\xa9.txt") << QStringLiteral("café.txt");
    QTest::newRow("four-byte sequence") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("Latin-1 byte written out") << QByteArray("caf\xe9.txt") << QStringLiteral("caf\\xE9.txt");
    QTest::newRow("stray continuation byte") << QByteArray("a\x80z") << QStringLiteral("a\\x80z");
    QTest::newRow("sequence cut at the end") << QByteArray("a\xc3") << QStringLiteral("a\\xC3");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
    QTest::newRow("valid text after an invalid byte") << QByteArray("\xff\xc3\xa9") << QStringLiteral("\\xFFé");
    QTest::newRow("a drive path") << QByteArray("T:\\sub\\caf\xe9.txt") << QStringLiteral("T:\\sub\\caf\\xE9.txt");
    QTest::newRow("a name's backslash in a drive path")
        << QByteArray("T:\\a/b.txt") << QStringLiteral("T:\\a\\x5Cb.txt");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestDisplayName::shownText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(sys::displayName(bytes), shown);
}

void TestDisplayName::namesDifferingInInvalidBytesLookDifferent()
{
    // Decoded the usual way, both become "caf\uFFFD.txt".
    QCOMPARE(QString::fromUtf8("caf\xe9.txt"), QString::fromUtf8("caf\xe8.txt"));
    QVERIFY(sys::displayName("caf\xe9.txt") != sys::displayName("caf\xe8.txt"));
}

void TestDisplayName::entryNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a backslash") << QByteArray("back\\slash.txt") << QStringLiteral("back\\x5Cslash.txt");
    QTest::newRow("the text \\x5C itself") << QByteArray("a\\x5Cb") << QStringLiteral("a\\x5Cx5Cb");
    QTest::newRow("the text \\xE9, not the byte") << QByteArray("caf\\xE9") << QStringLiteral("caf\\x5CxE9");
    QTest::newRow("the byte E9") << QByteArray("caf\xe9") << QStringLiteral("caf\\xE9");
}

// Every name shows as its own text, and a drive path carries it there and
// back unchanged.
void TestDisplayName::entryNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QCOMPARE(sys::displayEntryName(name), shown);
    QCOMPARE(sys::nameFromDrivePath(sys::nameInDrivePath(name)), name);
    QVERIFY(!sys::nameInDrivePath(name).contains('\\'));
}

QTEST_MAIN(TestDisplayName)
#include "tst_displayname.moc"
