// SPDX-License-Identifier: GPL-3.0-or-later
// Drive paths as users type them: "/" and "\" both separate, "\xHH" is a
// byte only when the plain reading names nothing, a path both readings name
// is refused, and every name the program shows, typed back, names itself.
#include "sys/displayname.h"
#include "sys/drivepath.h"
#include "sys/typedpath.h"

#include <QSet>
#include <QTest>

using Readings = QList<QByteArray>; // the plain reading, then the escape reading when there is one

class TestTypedPath : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void notADrivePath_data();
    void notADrivePath();
    void ruleChoosesOneReading_data();
    void ruleChoosesOneReading();
    void shownNamesReadBack_data();
    void shownNamesReadBack();
};

void TestTypedPath::readings_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<Readings>("readings");
    QTest::newRow("drive alone") << QByteArray("e:") << Readings{"E:\\"};
    QTest::newRow("backslashes") << QByteArray("E:\\docs\\a.txt") << Readings{"E:\\docs\\a.txt"};
    QTest::newRow("slashes after the letter") << QByteArray("F:/alice/lower.txt") << Readings{"F:\\alice\\lower.txt"};
    QTest::newRow("both, doubled and trailing") << QByteArray("F:\\\\alice//b/") << Readings{"F:\\alice\\b"};
    QTest::newRow("dot steps by name") << QByteArray("F:\\a\\.\\b\\..\\..\\..\\c") << Readings{"F:\\c"};
    QTest::newRow("a name's backslash") << QByteArray("F:\\back\\x5Cslash.txt")
                                        << Readings{"F:\\back\\x5Cslash.txt", "F:\\back/slash.txt"};
    QTest::newRow("a byte that is not UTF-8, lower case")
        << QByteArray("F:/caf\\xe9") << Readings{"F:\\caf\\xe9", "F:\\caf\xe9"};
    QTest::newRow("a multiarch folder") << QByteArray("C:\\usr\\lib\\x86_64-linux-gnu")
                                        << Readings{"C:\\usr\\lib\\x86_64-linux-gnu", "C:\\usr\\lib\x86_64-linux-gnu"};
    QTest::newRow("an escape that opens a name") << QByteArray("E:\\x41\\b") << Readings{"E:\\x41\\b", "E:\\A\\b"};
    QTest::newRow("no hex digits: a separator") << QByteArray("E:\\xyz") << Readings{"E:\\xyz"};
    QTest::newRow("cut short: a separator") << QByteArray("E:\\a\\x5") << Readings{"E:\\a\\x5"};
    QTest::newRow("\\x2F is no name's byte") << QByteArray("E:\\a\\x2Fb") << Readings{"E:\\a\\x2Fb"};
    QTest::newRow("\\x00 is no name's byte") << QByteArray("E:\\a\\x00") << Readings{"E:\\a\\x00"};
    QTest::newRow("a colon after the drive is a character") << QByteArray("E:\\a:b") << Readings{"E:\\a:b"};
}

void TestTypedPath::readings()
{
    QFETCH(QByteArray, typed);
    QFETCH(Readings, readings);
    const auto read = sys::readTypedDrivePath(typed);
    QVERIFY(read);
    QCOMPARE(read->plain, readings[0]);
    QCOMPARE(read->escaped, readings.size() > 1 ? std::optional(readings[1]) : std::nullopt);
}

void TestTypedPath::notADrivePath_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::newRow("host path") << QByteArray("/media/usb");
    QTest::newRow("relative to a drive's own folder") << QByteArray("E:docs");
    QTest::newRow("not a letter") << QByteArray("1:\\a");
    QTest::newRow("empty") << QByteArray();
}

void TestTypedPath::notADrivePath()
{
    QFETCH(QByteArray, typed);
    QCOMPARE(sys::readTypedDrivePath(typed), std::nullopt);
}

void TestTypedPath::ruleChoosesOneReading_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QList<QByteArray>>("existing");
    QTest::addColumn<QByteArray>("chosen"); // empty: refused as ambiguous
    const QByteArray multiarch = "C:\\usr\\lib\\x86_64-linux-gnu";
    const QByteArray folder = "C:\\usr\\lib\\x86_64-linux-gnu";
    const QByteArray strayFile = "C:\\usr\\lib\x86_64-linux-gnu";
    QTest::newRow("plain exists: plain") << multiarch << QList<QByteArray>{folder} << folder;
    QTest::newRow("only the escape reading exists") << multiarch << QList<QByteArray>{strayFile} << strayFile;
    QTest::newRow("both exist: refused") << multiarch << QList<QByteArray>{folder, strayFile} << QByteArray();
    QTest::newRow("neither: plain, to be reported missing") << multiarch << QList<QByteArray>{} << folder;
    QTest::newRow("no escape: plain without asking")
        << QByteArray("C:/usr/lib") << QList<QByteArray>{} << QByteArray("C:\\usr\\lib");
}

void TestTypedPath::ruleChoosesOneReading()
{
    QFETCH(QByteArray, typed);
    QFETCH(QList<QByteArray>, existing);
    QFETCH(QByteArray, chosen);
    const auto read = sys::readTypedDrivePath(typed);
    QVERIFY(read);
    const auto reading = sys::chosenReading(*read, [&](const QByteArray &path) { return existing.contains(path); });
    if (chosen.isEmpty()) {
        const auto *ambiguous = std::get_if<sys::AmbiguousDrivePath>(&reading);
        QVERIFY(ambiguous);
        QCOMPARE(ambiguous->plain, read->plain);
        QCOMPARE(ambiguous->escaped, *read->escaped);
    } else {
        QCOMPARE(std::get<QByteArray>(reading), chosen);
    }
}

void TestTypedPath::shownNamesReadBack_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("report.odt");
    QTest::newRow("backslash") << QByteArray("back\\slash.txt");
    QTest::newRow("the text \\x41 itself") << QByteArray("a\\x41");
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9");
    QTest::newRow("control") << QByteArray("a\tb\x7f");
    QTest::newRow("C1 control") << QByteArray("a\xc2\x85");
    QTest::newRow("bidirectional override") << QByteArray("invoice\xe2\x80\xaetxt.exe");
    QTest::newRow("valid UTF-8") << QByteArray("caf\xc3\xa9");
    QTest::newRow("colon") << QByteArray("a:b");
}

// The name as the window shows it, typed after a drive and a folder, reads
// back (escape reading when it has escapes) as the carried path of the name:
// the path the window holds for that row.
void TestTypedPath::shownNamesReadBack()
{
    QFETCH(QByteArray, name);
    const QByteArray carried = sys::childPath("T:\\dir", name);
    const QByteArray typed = sys::displayName(carried).toUtf8();
    const auto read = sys::readTypedDrivePath(typed);
    QVERIFY(read);
    const QByteArray &escapeReading = read->escaped ? *read->escaped : read->plain;
    QCOMPARE(escapeReading, carried);
    QCOMPARE(sys::nameFromDrivePath(sys::extractFileName(escapeReading)), name);
    // The forward-slash form reads the same.
    const auto slashed = sys::readTypedDrivePath("T:/dir/" + sys::displayEntryName(name).toUtf8());
    QCOMPARE(slashed->escaped ? *slashed->escaped : slashed->plain, carried);
}

QTEST_GUILESS_MAIN(TestTypedPath)
#include "tst_typedpath.moc"
