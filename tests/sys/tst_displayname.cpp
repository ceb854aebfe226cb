// SPDX-License-Identifier: GPL-3.0-or-later
// The text shown for names kept as bytes: valid UTF-8 as it reads, every
// other byte written out, and the characters that hide what a name is
// (controls, bidirectional controls) written out too, so that different
// names never look the same.
#include "sys/displayname.h"

#include <QTest>

// Runs tables of byte strings through the display functions and compares the exact text. Each
// function ending in _data supplies the rows for the test it is named after. A byte written out
// becomes \x and two uppercase hex digits, so a character of several bytes gives several escapes.
// The functions differ in how they treat a backslash: a drive path and typed text keep it, while a
// single entry name and a host path write it out as \x5C.
class TestDisplayName : public QObject
{
    Q_OBJECT

private slots:
    void shownText_data();
    void shownText();
    void namesDifferingInInvalidBytesLookDifferent();
    void entryNames_data();
    void entryNames();
    void hostAndTypedText_data();
    void hostAndTypedText();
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
    // A lax decoder would read C0 AF as 2F, a slash, so a name could seem to hold a separator.
    // Both bytes are written out instead.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
    // These bytes would give U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
    // F4 90 80 80 would give U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
    // Decoding resumes right after the bad byte: FF is written out, then C3 A9 still reads as é.
    QTest::newRow("valid text after an invalid byte") << QByteArray("\xff\xc3\xa9") << QStringLiteral("\\xFFé");
    QTest::newRow("a drive path") << QByteArray("T:\\sub\\caf\xe9.txt") << QStringLiteral("T:\\sub\\caf\\xE9.txt");
    // In a drive path the backslash separates, so a backslash belonging to a name travels as a
    // slash and is shown as \x5C.
    QTest::newRow("a name's backslash in a drive path")
        << QByteArray("T:\\a/b.txt") << QStringLiteral("T:\\a\\x5Cb.txt");
    QTest::newRow("tab and newline (C0)") << QByteArray("a\tb\nc") << QStringLiteral("a\\x09b\\x0Ac");
    QTest::newRow("escape (C0)") << QByteArray("\x1b[31mred") << QStringLiteral("\\x1B[31mred");
    QTest::newRow("DEL") << QByteArray("a\x7f") << QStringLiteral("a\\x7F");
    // C2 85 is valid UTF-8 for U+0085, so being well formed is not enough to be shown.
    QTest::newRow("C1 next line, as its two bytes") << QByteArray("a\xc2\x85z") << QStringLiteral("a\\xC2\\x85z");
    QTest::newRow("no-break space is shown, not a control")
        << QByteArray("a\xc2\xa0z") << QString::fromUtf8("a\xc2\xa0z");
    // E2 80 AE is U+202E. Left in, it would draw the rest reversed, and the name would look like
    // invoiceexe.txt.
    QTest::newRow("right-to-left override disguising an extension")
        << QByteArray("invoice\xe2\x80\xaetxt.exe") << QStringLiteral("invoice\\xE2\\x80\\xAEtxt.exe");
    QTest::newRow("right-to-left mark") << QByteArray("a\xe2\x80\x8f") << QStringLiteral("a\\xE2\\x80\\x8F");
    // The literal is split because a hex escape takes every hex digit that follows, and the letter
    // a is one.
    QTest::newRow("left-to-right isolate") << QByteArray("\xe2\x81\xa6"
                                                         "a")
                                           << QStringLiteral("\\xE2\\x81\\xA6a");
    QTest::newRow("Arabic letter mark") << QByteArray("\xd8\x9c") << QStringLiteral("\\xD8\\x9C");
    QTest::newRow("Hebrew letters are shown") << QByteArray("\xd7\xa9") << QString::fromUtf8("\xd7\xa9");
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
    // The escapes keep them apart: \xE9 in one, \xE8 in the other.
    QVERIFY(sys::displayName("caf\xe9.txt") != sys::displayName("caf\xe8.txt"));
}

void TestDisplayName::entryNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a backslash") << QByteArray("back\\slash.txt") << QStringLiteral("back\\x5Cslash.txt");
    // The name's own backslash becomes \x5C and the x5Cb after it stays, so typed-out escape text
    // cannot pass for a real escape.
    QTest::newRow("the text \\x5C itself") << QByteArray("a\\x5Cb") << QStringLiteral("a\\x5Cx5Cb");
    QTest::newRow("the text \\xE9, not the byte") << QByteArray("caf\\xE9") << QStringLiteral("caf\\x5CxE9");
    QTest::newRow("the byte E9") << QByteArray("caf\xe9") << QStringLiteral("caf\\xE9");
    QTest::newRow("a colon is an ordinary character") << QByteArray("a:b") << QStringLiteral("a:b");
}

// Every name shows as its own text, and a drive path carries it there and
// back unchanged.
void TestDisplayName::entryNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QCOMPARE(sys::displayEntryName(name), shown);
    // The round trip must give back the exact bytes, including E9, which is not valid UTF-8 here.
    QCOMPARE(sys::nameFromDrivePath(sys::nameInDrivePath(name)), name);
    // A backslash left in the name would split it into two path components.
    QVERIFY(!sys::nameInDrivePath(name).contains('\\'));
}

void TestDisplayName::hostAndTypedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("hostPath");
    QTest::addColumn<QString>("typed");
    QTest::newRow("plain") << QByteArray("/media/usb/a.txt") << QStringLiteral("/media/usb/a.txt")
                           << QStringLiteral("/media/usb/a.txt");
    // The same bytes give two texts here; the rows below give one, since invalid bytes and
    // controls are written out in both.
    QTest::newRow("a name's backslash") << QByteArray("/m/back\\slash") << QStringLiteral("/m/back\\x5Cslash")
                                        << QStringLiteral("/m/back\\slash");
    QTest::newRow("a byte that is not UTF-8")
        << QByteArray("/m/caf\xe9") << QStringLiteral("/m/caf\\xE9") << QStringLiteral("/m/caf\\xE9");
    QTest::newRow("a control") << QByteArray("/m/a\nb") << QStringLiteral("/m/a\\x0Ab") << QStringLiteral("/m/a\\x0Ab");
}

// A host path's "/" separates and a name's "\" is written out; typed text
// keeps both as they were typed.
void TestDisplayName::hostAndTypedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, hostPath);
    QFETCH(QString, typed);
    QCOMPARE(sys::displayHostPath(bytes), hostPath);
    QCOMPARE(sys::displayTypedText(bytes), typed);
}

QTEST_MAIN(TestDisplayName)
#include "tst_displayname.moc"
