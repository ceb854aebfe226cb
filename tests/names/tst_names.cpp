// SPDX-License-Identifier: GPL-3.0-or-later
// The order of names as the lists show them: without regard to case in the
// user's language, ties broken by the bytes, the same whether a folder is
// sorted at once or slice after slice.
#include "names/namesort.h"

#include <QCollator>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

class TestNames : public QObject
{
    Q_OBJECT

private slots:
    void namesSortWithoutRegardToCase();
    void namesSortAsTheCollatorOrdersThem_data();
    void namesSortAsTheCollatorOrdersThem();
};

void TestNames::namesSortWithoutRegardToCase()
{
    names::NameList list(QList<QByteArray>{"b", "A", "a", "C", "B"});
    names::sortNamesWithoutCase(list);
    QCOMPARE(list.toList(), (QList<QByteArray>{"A", "a", "B", "b", "C"}));
    names::sortNamesWithoutCase(list); // a sorted list stays as it is
    QCOMPARE(list.toList(), (QList<QByteArray>{"A", "a", "B", "b", "C"}));
    list.append("0");
    QCOMPARE(list.at(5), QByteArrayView("0"));
    names::NameList more(QList<QByteArray>{"d", "c"});
    names::sortNamesWithoutCase(more);
    list.append(std::move(more)); // each list keeps its order
    QCOMPARE(list.toList(), (QList<QByteArray>{"A", "a", "B", "b", "C", "0", "c", "d"}));
}

namespace {

// Names of every kind: cases, accents, bytes that are not UTF-8, digits,
// and names made at random from a few letters.
QList<QByteArray> mixedNames()
{
    QList<QByteArray> names{"b",
                            "A",
                            "a",
                            "B",
                            "_x",
                            "-y",
                            "Z9",
                            "z10",
                            "ab",
                            "aB",
                            "Ab",
                            "a b",
                            "a.b",
                            "a~",
                            "\xc3\xa9t\xc3\xa9",
                            "\xc3\x89T\xc3\x89",
                            "etre",
                            "\xc3\x85ngstr\xc3\xb6m",
                            "zebra",
                            "Stra\xc3\x9f"
                            "e",
                            "STRASSE",
                            "strasse",
                            "bad\xff",
                            "bad\xfe",
                            "BAD",
                            "\xe2\x82\xac",
                            "10",
                            "9",
                            "file.TXT",
                            "FILE.txt",
                            ""};
    quint32 seed = 12345;
    for (int i = 0; i < 300; ++i) {
        QByteArray name;
        for (int length = 1 + int(seed % 6); length > 0; --length) {
            seed = seed * 1103515245u + 12345u;
            name.append("aAbB_.-0zZ"[(seed >> 16) % 10]);
        }
        names.append(name);
    }
    return names;
}

// Names that share a long start, as a camera's pictures do, some of them
// starts of others, some differing only after their first 8 bytes past it.
QList<QByteArray> namesSharingTheirStart()
{
    QList<QByteArray> names{"img_",
                            "img_0",
                            "IMG_0",
                            "img_0002.jpg",
                            "IMG_0002.jpg",
                            "img_0002.jpeg",
                            "img_0002.jpg~",
                            "img_000000000001.jpg",
                            "img_000000000000.jpg",
                            "img_00000000.jpg",
                            "img_00000000",
                            "img_\xc3\xa9",
                            "IMG_\xc3\x89",
                            "img_\xff"};
    for (int i = 300; i > 0; i -= 7)
        names.append("img_" + QByteArray::number(i).rightJustified(4, '0') + ".jpg");
    return names;
}

} // namespace

void TestNames::namesSortAsTheCollatorOrdersThem_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::newRow("C locale (compared by folded bytes)") << QLocale::c() << mixedNames();
    QTest::newRow("C locale, names sharing their start") << QLocale::c() << namesSharingTheirStart();
    QTest::newRow("C locale, later names sharing less of the start")
        << QLocale::c() << namesSharingTheirStart() + QList<QByteArray>{"IMG", "b", "\xc3\x89", "img_0001.JPG"};
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << mixedNames();
    QTest::newRow("German, names sharing their start")
        << QLocale(QLocale::German, QLocale::Germany) << namesSharingTheirStart();
    QTest::newRow("Swedish (å after z)") << QLocale(QLocale::Swedish, QLocale::Sweden) << mixedNames();
}

// The lists sort large folders without a collation key per name where the
// locale allows it: the order must still be the collator's own, without
// regard to case, ties broken by the bytes. A folder read in slices is
// sorted slice after slice, then merged: the order must be the same.
void TestNames::namesSortAsTheCollatorOrdersThem()
{
    QFETCH(QLocale, locale);
    QFETCH(QList<QByteArray>, names);
    const QLocale previous;
    QLocale::setDefault(locale);
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(previous); });
    QList<QByteArray> expected = names;
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(expected.begin(), expected.end(), [&](const QByteArray &a, const QByteArray &b) {
        const int byCollator =
            collator.compare(QString::fromUtf8(a).toCaseFolded(), QString::fromUtf8(b).toCaseFolded());
        return byCollator != 0 ? byCollator < 0 : a < b;
    });
    names::NameList sorted(names);
    names::sortNamesWithoutCase(sorted);
    QCOMPARE(sorted.toList(), expected);
    for (const qsizetype partSize : {1, 7, 64}) {
        names::NameSorter sorter;
        for (qsizetype start = 0; start < names.size(); start += partSize)
            sorter.add(names::NameList(names.mid(start, partSize)));
        QCOMPARE(sorter.finish().toList(), expected);
    }
}

QTEST_MAIN(TestNames)
#include "tst_names.moc"
