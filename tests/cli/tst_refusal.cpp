// SPDX-License-Identifier: GPL-3.0-or-later
// Why an operand names nothing, as it crosses a helper's pipe: every field
// of every kind of refusal arrives as it was sent (the words are made from
// them, after the pipe, and are pinned by tst_cli), and a reason this
// program does not know is no refusal.
#include "cli/refusal.h"

#include <QIODevice>
#include <QTest>

#include <cerrno>

using cli::Refusal;
using cli::RefusalReason;

Q_DECLARE_METATYPE(Refusal)

namespace {

QByteArray sent(const Refusal &refusal)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << refusal << quint32(0xF01F); // what the answer carries after it
    return bytes;
}

} // namespace

class TestRefusal : public QObject
{
    Q_OBJECT

private slots:
    void crossesThePipeWhole_data();
    void crossesThePipeWhole();
    void unknownReasonIsGarbled();
};

void TestRefusal::crossesThePipeWhole_data()
{
    QTest::addColumn<Refusal>("refusal");

    Refusal twoReadings = cli::refusalOf(RefusalReason::TwoReadings, "E:\\caf\\xE9");
    twoReadings.firstHostPath = "/media/e/caf\\xE9";
    twoReadings.secondHostPath = "/media/e/caf\xe9";
    QTest::newRow("an empty operand") << cli::refusalOf(RefusalReason::EmptyOperand, {});
    QTest::newRow("on no drive") << cli::refusalOf(RefusalReason::NotOnAnyDrive, "/proc/self");
    QTest::newRow("the current folder on no drive") << cli::refusalOf(RefusalReason::CurrentFolderOnNoDrive, "/proc");
    QTest::newRow("no such drive") << cli::noSuchDrive('q');
    QTest::newRow("a drive not surveyed") << cli::driveNotSurveyed('B');
    QTest::newRow("two files answer, one name not UTF-8") << twoReadings;
    QTest::newRow("a folder given to --dates") << cli::refusalOf(RefusalReason::NotAFile, "docs");
    QTest::newRow("the system's failure, with its errno") << cli::failedFor(
        "nowhere", sys::failureFromErrno(ENOENT, sys::Operation::FindDrive, {{}, "/home/ann/nowhere"}));
    QTest::newRow("a drive that did not answer")
        << cli::failedFor("E:\\docs", sys::NotAnsweringError("E:\\").failure());
}

void TestRefusal::crossesThePipeWhole()
{
    QFETCH(Refusal, refusal);
    QDataStream in(sent(refusal));
    Refusal received = cli::refusalOf(RefusalReason::Failed, "left over from before");
    quint32 after = 0;
    in >> received >> after;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(received == refusal);
    QCOMPARE(after, quint32(0xF01F));
    QCOMPARE(cli::refusalText(received), cli::refusalText(refusal));
}

void TestRefusal::unknownReasonIsGarbled()
{
    QByteArray bytes = sent(cli::noSuchDrive('Q'));
    bytes[0] = char(quint8(RefusalReason::Failed) + 1);
    QDataStream in(bytes);
    Refusal received;
    in >> received;
    QCOMPARE(in.status(), QDataStream::ReadCorruptData);
}

QTEST_GUILESS_MAIN(TestRefusal)
#include "tst_refusal.moc"
