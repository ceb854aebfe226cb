// SPDX-License-Identifier: GPL-3.0-or-later
// Drive paths as users type them: "/" and "\" both separate, "\xHH" is a
// byte only when the plain reading names nothing, a path both readings name
// is refused, and every name the program shows, typed back, names itself.
#include "sys/displayname.h"
#include "sys/drivepath.h"
#include "sys/typedpath.h"

#include <QSet>
#include <QTest>

using Readings = QList<QByteArray>; // the plain reading, then the escape readings

// Reading a typed path takes two steps: readTypedDrivePath gives the plain reading and the escape
// readings from the text alone, and chosenReading picks among them by asking a function which
// paths exist. The tests supply that function themselves, so no drive or file is needed.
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

// In the paths the program carries, "\" separates, and a backslash that belongs to a name is
// written "/", a byte no Linux name can hold. The expected readings below use that form.
void TestTypedPath::readings_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<Readings>("readings");
    QTest::newRow("drive alone") << QByteArray("e:") << Readings{"E:\\"};
    QTest::newRow("backslashes") << QByteArray("E:\\docs\\a.txt") << Readings{"E:\\docs\\a.txt"};
    QTest::newRow("slashes after the letter") << QByteArray("F:/alice/lower.txt") << Readings{"F:\\alice\\lower.txt"};
    QTest::newRow("both, doubled and trailing") << QByteArray("F:\\\\alice//b/") << Readings{"F:\\alice\\b"};
    // The steps are taken on the text: a, then b, then back to a, back to the root, and a third
    // ".." that stays at the root, which leaves c.
    QTest::newRow("dot steps by name") << QByteArray("F:\\a\\.\\b\\..\\..\\..\\c") << Readings{"F:\\c"};
    // 5C is the backslash itself, so the second reading has one name with a carried "/" where the
    // plain one has a folder "back".
    QTest::newRow("a name's backslash") << QByteArray("F:\\back\\x5Cslash.txt")
                                        << Readings{"F:\\back\\x5Cslash.txt", "F:\\back/slash.txt"};
    QTest::newRow("a byte that is not UTF-8, lower case")
        << QByteArray("F:/caf\\xe9") << Readings{"F:\\caf\\xe9", "F:\\caf\xe9"};
    // The escape takes the two digits 86 and "_64" follows as text, so the second reading lacks
    // the separator before the byte.
    QTest::newRow("a multiarch folder") << QByteArray("C:\\usr\\lib\\x86_64-linux-gnu")
                                        << Readings{"C:\\usr\\lib\\x86_64-linux-gnu", "C:\\usr\\lib\x86_64-linux-gnu"};
    // The backslash after the colon always separates, so there is no second reading although x41
    // would be a valid escape.
    QTest::newRow("the root's separator is never a byte") << QByteArray("E:\\x41\\b") << Readings{"E:\\x41\\b"};
    // The first backslash separates and the second may open the escape, 41 being "A". This is how
    // a name that begins with an escaped byte can be typed below a folder.
    QTest::newRow("after a doubled separator, a name opens with a byte")
        << QByteArray("E:\\d\\\\x41") << Readings{"E:\\d\\x41", "E:\\d\\A"};
    // Two escapes with two meanings each give four readings. Their order is fixed: plain, the
    // first as a byte, the second as a byte, then both.
    QTest::newRow("two escapes: every mix of separator and byte")
        << QByteArray("E:\\a\\x41\\x42") << Readings{"E:\\a\\x41\\x42", "E:\\aA\\x42", "E:\\a\\x41B", "E:\\aAB"};
    QTest::newRow("no hex digits: a separator") << QByteArray("E:\\xyz") << Readings{"E:\\xyz"};
    QTest::newRow("cut short: a separator") << QByteArray("E:\\a\\x5") << Readings{"E:\\a\\x5"};
    // 2F is "/", which cannot be in a name and here would pass for a carried backslash.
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
    // mid(1) is an empty list where the row has only the plain reading, so those rows also check
    // that no escape reading is offered.
    QCOMPARE(read->escaped, readings.mid(1));
}

void TestTypedPath::notADrivePath_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::newRow("host path") << QByteArray("/media/usb");
    // Without a separator after the colon the path would depend on a current folder of that drive,
    // so it is refused and not read as E:\docs.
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
    QTest::addColumn<QList<QByteArray>>("chosen"); // two: refused as naming both
    const QByteArray multiarch = "C:\\usr\\lib\\x86_64-linux-gnu";
    const QByteArray folder = "C:\\usr\\lib\\x86_64-linux-gnu";
    const QByteArray strayFile = "C:\\usr\\lib\x86_64-linux-gnu";
    QTest::newRow("plain exists: plain") << multiarch << QList<QByteArray>{folder} << QList<QByteArray>{folder};
    QTest::newRow("only the escape reading exists")
        << multiarch << QList<QByteArray>{strayFile} << QList<QByteArray>{strayFile};
    QTest::newRow("both exist: refused") << multiarch << QList<QByteArray>{folder, strayFile}
                                         << QList<QByteArray>{folder, strayFile};
    // With nothing there, the plain reading is the answer, so that the message names the path as
    // it was typed.
    QTest::newRow("neither: plain, to be reported missing")
        << multiarch << QList<QByteArray>{} << QList<QByteArray>{folder};
    QTest::newRow("no escape: plain without asking")
        << QByteArray("C:/usr/lib") << QList<QByteArray>{} << QList<QByteArray>{"C:\\usr\\lib"};
    const QByteArray twoEscapes = "E:\\a\\x41\\x42";
    QTest::newRow("a mixed reading alone exists")
        << twoEscapes << QList<QByteArray>{"E:\\a\\x41B"} << QList<QByteArray>{"E:\\a\\x41B"};
    // The existing paths are given in the opposite order to the expected ones: the pair comes in
    // the order of the readings, whatever the order in which the paths are found.
    QTest::newRow("two escape readings exist: refused")
        << twoEscapes << QList<QByteArray>{"E:\\aAB", "E:\\aA\\x42"} << QList<QByteArray>{"E:\\aA\\x42", "E:\\aAB"};
}

void TestTypedPath::ruleChoosesOneReading()
{
    QFETCH(QByteArray, typed);
    QFETCH(QList<QByteArray>, existing);
    QFETCH(QList<QByteArray>, chosen);
    const auto read = sys::readTypedDrivePath(typed);
    QVERIFY(read);
    const auto reading = sys::chosenReading(*read, [&](const QByteArray &path) { return existing.contains(path); });
    // Two expected paths stand for a refusal. In the other branch std::get throws if the answer is
    // a refusal after all, so a wrong kind of answer cannot pass.
    if (chosen.size() == 2) {
        const auto *ambiguous = std::get_if<sys::AmbiguousDrivePath>(&reading);
        QVERIFY(ambiguous);
        QCOMPARE((QList<QByteArray>{ambiguous->first, ambiguous->second}), chosen);
    } else {
        QCOMPARE(std::get<QByteArray>(reading), chosen[0]);
    }
}

void TestTypedPath::shownNamesReadBack_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("report.odt");
    QTest::newRow("backslash") << QByteArray("back\\slash.txt");
    // The name holds a real backslash before x41. If it were shown unescaped, typing it back could
    // also be read as "aA".
    QTest::newRow("the text \\x41 itself") << QByteArray("a\\x41");
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9");
    QTest::newRow("control") << QByteArray("a\tb\x7f");
    // C2 85 is valid UTF-8 for U+0085, a control character, so a check for valid UTF-8 alone would
    // show it raw.
    QTest::newRow("C1 control") << QByteArray("a\xc2\x85");
    // E2 80 AE is U+202E, which turns the direction of the text after it and would make the name
    // look as if it had another ending.
    QTest::newRow("bidirectional override") << QByteArray("invoice\xe2\x80\xaetxt.exe");
    QTest::newRow("valid UTF-8") << QByteArray("caf\xc3\xa9");
    QTest::newRow("colon") << QByteArray("a:b");
}

// The name as the window shows it, typed after a drive and a folder (whose
// own name could open an escape), names the file it shows: the path the
// window holds for that row.
void TestTypedPath::shownNamesReadBack()
{
    QFETCH(QByteArray, name);
    const QByteArray carried = sys::childPath("T:\\x41dir", name);
    // Only the carried path exists. A shown name that reads back as anything else is therefore not
    // chosen, unless as the plain fallback, which then differs from carried.
    const auto existsAlone = [&carried](const QByteArray &path) { return path == carried; };
    for (const QByteArray &typed : {sys::displayName(carried).toUtf8(),
                                    "t:/x41dir/" + sys::displayEntryName(name).toUtf8()}) { // the "/" form too
        const auto read = sys::readTypedDrivePath(typed);
        QVERIFY(read);
        QCOMPARE(std::get<QByteArray>(sys::chosenReading(*read, existsAlone)), carried);
    }
    // The way back from a carried path to the name's own bytes, the opposite of childPath.
    QCOMPARE(sys::nameFromDrivePath(sys::extractFileName(carried)), name);
}

QTEST_GUILESS_MAIN(TestTypedPath)
#include "tst_typedpath.moc"
