// SPDX-License-Identifier: GPL-3.0-or-later
// The frames that carry the survey from its own process to the command line:
// every field arrives as it left, whatever pieces the pipe delivers the bytes
// in, and bytes that are not a frame are reported, never taken for a survey.
#include "cli/surveymessage.h"

#include <QTest>

#include <cerrno>
#include <limits>

using cli::SurveyEstimate;
using cli::SurveyMessage;
using cli::SurveyMessageReader;
using cli::SurveyProgress;
using survey::SurveyFailure;

// Messages are turned into bytes by cli::frameOf and read back by SurveyMessageReader, which takes
// bytes through add, hands out complete messages through next and reports bad input through
// isGarbled. One test compares what comes back with what was sent, field by field; the other
// damages good frames at chosen places and expects no message at all. The damage relies on the
// frame's layout: four length bytes, highest first, counting what follows them, then one byte for
// the kind, then the fields. The declaration below lets the message variant be a column of test
// data.
Q_DECLARE_METATYPE(SurveyMessage)

namespace {

// A survey with every field set to a value that differs from its default.
survey::SurveyOutcome fullSurvey()
{
    // The end of the survey keeps its default here; endedAs builds the outcomes with other ends.
    survey::SurveyOutcome outcome;
    survey::Survey &survey = outcome.survey;
    survey.driveLetter = 'E';
    survey.driveRoot = "E:\\";
    // The byte ff can't occur in UTF-8, so this path survives only if it travels as raw bytes and
    // not as text.
    survey.hostRoot = "/media/caf\xc3\xa9/\xff-not-utf8";
    // Six different numbers, so that two fields swapped on the way can't compare equal.
    const survey::DaySpan span{1709600400, 1709604000, 3600, 7200, 2, 3};
    // The second entry holds the largest 64-bit count and one less, which a narrower field would
    // cut, and a default span beside the filled one of the first.
    survey.votesPerDate = {{QStringLiteral("05/03/2024"), QDate(2024, 3, 5), 3, 1, span},
                           {QStringLiteral("14/03/01"), QDate(2101, 3, 14), std::numeric_limits<std::int64_t>::max(),
                            std::numeric_limits<std::int64_t>::max() - 1, survey::DaySpan{}}};
    survey.unreadablePaths = {"E:\\a", "E:\\caf\xc3\xa9\\\xff"};
    // Larger than 4294967295, so a 32-bit field would lose it.
    survey.entries = 123456789012;
    survey.folders = 42;
    survey.unreadableFolders = 7;
    survey.entriesWithoutTime = 1;
    survey.seconds = 0.125;
    // A range check that stops one value short when reading would reject this one.
    survey.accessTimes = survey::AccessTimes::DateOnly; // the last of its values
    survey.today = QDate(2026, 12, 16);
    return outcome;
}

// The frame's bytes with another length in front.
QByteArray withLength(QByteArray frame, quint32 length)
{
    // Writes the highest byte first: a length of 300 becomes 00 00 01 2c. The frame is taken by
    // value, so the caller's copy keeps its length.
    for (int i = 0; i < 4; ++i)
        frame[i] = char(length >> (8 * (3 - i)));
    return frame;
}

survey::SurveyOutcome endedAs(survey::SurveyEnd end)
{
    survey::SurveyOutcome outcome;
    outcome.end = end;
    return outcome;
}

// A failed QCOMPARE returns from this helper only. Comparing the sizes first therefore keeps the
// loop from indexing past the end of the received list.
void compareVotes(const std::vector<survey::DateVotes> &got, const std::vector<survey::DateVotes> &sent)
{
    QCOMPARE(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        QCOMPARE(got[i].text, sent[i].text);
        QCOMPARE(got[i].date, sent[i].date);
        QCOMPARE(got[i].votes, sent[i].votes);
        QCOMPARE(got[i].readVotes, sent[i].readVotes);
        QVERIFY(got[i].span == sent[i].span);
    }
}

// Compares field by field, so a field added to the survey is covered only once it is set in
// fullSurvey and compared here.
void compareOutcomes(const survey::SurveyOutcome &got, const survey::SurveyOutcome &sent)
{
    QCOMPARE(got.end, sent.end);
    const survey::Survey &a = got.survey;
    const survey::Survey &b = sent.survey;
    QCOMPARE(a.driveLetter, b.driveLetter);
    QCOMPARE(a.driveRoot, b.driveRoot);
    QCOMPARE(a.hostRoot, b.hostRoot);
    compareVotes(a.votesPerDate, b.votesPerDate);
    QCOMPARE(a.entries, b.entries);
    QCOMPARE(a.folders, b.folders);
    QCOMPARE(a.unreadableFolders, b.unreadableFolders);
    QCOMPARE(a.unreadablePaths, b.unreadablePaths);
    QCOMPARE(a.entriesWithoutTime, b.entriesWithoutTime);
    QCOMPARE(a.seconds, b.seconds);
    QCOMPARE(a.accessTimes, b.accessTimes);
    QCOMPARE(a.today, b.today);
}

void compareMessages(const SurveyMessage &got, const SurveyMessage &sent)
{
    // Has to come first: std::get throws when the variant holds another alternative, and a
    // mismatch returns here before reaching it.
    QCOMPARE(got.index(), sent.index());
    if (const auto *estimate = std::get_if<SurveyEstimate>(&sent))
        QCOMPARE(std::get<SurveyEstimate>(got).entries, estimate->entries);
    else if (const auto *progress = std::get_if<SurveyProgress>(&sent))
        QCOMPARE(std::get<SurveyProgress>(got).entries, progress->entries);
    else if (const auto *failure = std::get_if<SurveyFailure>(&sent))
        QVERIFY(std::get<SurveyFailure>(got).failure == failure->failure);
    else
        compareOutcomes(std::get<survey::SurveyOutcome>(got), std::get<survey::SurveyOutcome>(sent));
}

} // namespace

class TestSurveyMessage : public QObject
{
    Q_OBJECT

private slots:
    void arrivesAsSent_data();
    void arrivesAsSent();
    void garbledBytesAreNoMessage_data();
    void garbledBytesAreNoMessage();
};

void TestSurveyMessage::arrivesAsSent_data()
{
    QTest::addColumn<SurveyMessage>("message");

    QTest::newRow("estimate") << SurveyMessage(SurveyEstimate{std::numeric_limits<std::uint64_t>::max()});
    QTest::newRow("progress") << SurveyMessage(SurveyProgress{987654321});
    QTest::newRow("finished survey, every field") << SurveyMessage(fullSurvey());
    QTest::newRow("stopped") << SurveyMessage(endedAs(survey::SurveyEnd::Stopped));
    QTest::newRow("no such drive") << SurveyMessage(endedAs(survey::SurveyEnd::NoSuchDrive));
    QTest::newRow("failure: a volume not ready")
        << SurveyMessage(SurveyFailure{sys::Failure{21, sys::Operation::AwaitVolume, {"E:\\", "/media/e"}, {}, 0}});
    // The path and host path contain a byte that is not UTF-8, and the new name and errno, empty
    // and zero in the row above, are filled in.
    QTest::newRow("failure: every field, bytes that are not UTF-8") << SurveyMessage(SurveyFailure{
        sys::Failure{183, sys::Operation::Rename, {"E:\\a\xff.txt", "/media/e/a\xff.txt"}, "b.txt", EEXIST}});
}

// Sent three times in a row, once whole, then byte by byte, as a pipe may
// deliver them: each arrives complete, and nothing more.
void TestSurveyMessage::arrivesAsSent()
{
    QFETCH(SurveyMessage, message);

    const QByteArray frame = cli::frameOf(message);
    SurveyMessageReader reader;
    // Two frames in one delivery: the reader must stop at the end of the first and keep the rest
    // for the following call.
    reader.add(frame + frame);
    for (int copy = 0; copy < 2; ++copy) {
        const auto got = reader.next();
        QVERIFY(got);
        compareMessages(*got, message);
    }
    QVERIFY(!reader.next());

    // next is asked before each byte is added, so every incomplete length of the frame, from no
    // bytes to all but one, must give nothing. The last byte goes in after the last of these
    // checks, and the message is fetched below the loop.
    for (const char byte : frame) {
        QVERIFY(!reader.next());
        reader.add(QByteArray(1, byte));
    }
    const auto got = reader.next();
    QVERIFY(got);
    compareMessages(*got, message);
    QVERIFY(!reader.next());
    // Waiting for the rest of a frame must not have been counted as garbage.
    QVERIFY(!reader.isGarbled());
}

void TestSurveyMessage::garbledBytesAreNoMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray outcome = cli::frameOf(fullSurvey());
    QByteArray unknownKind = cli::frameOf(SurveyProgress{1});
    // Offset 4 is the kind, just behind the length. This offset and those below must move with any
    // change to the frame's layout.
    unknownKind[4] = char(99);
    QByteArray unknownEnd = outcome;
    // In an outcome the byte after the kind is the end of the survey, and 7 is none of its values.
    unknownEnd[5] = char(7);
    // Consistent lengths, around a message that lacks its last fields or has bytes after it.
    const QByteArray cutShort = withLength(outcome.left(outcome.size() - 3), quint32(outcome.size() - 4 - 3));
    const QByteArray estimate = cli::frameOf(SurveyEstimate{5});
    // The length counts the extra byte too: a frame of 20 bytes announces 16, and with the x it
    // has 21 and announces 17. The fault then lies in the message, not in the framing.
    const QByteArray trailing = withLength(estimate + 'x', quint32(estimate.size() - 4 + 1));
    QByteArray unknownOperation = cli::frameOf(SurveyFailure{sys::Failure{5, sys::Operation::Delete, {}, {}, EACCES}});
    unknownOperation[4 + 1 + 4] = char(200); // after the length, the kind and the code

    QTest::newRow("unknown kind") << unknownKind;
    QTest::newRow("unknown end of the survey") << unknownEnd;
    QTest::newRow("failure of an unknown operation") << unknownOperation;
    QTest::newRow("frame shorter than its message") << cutShort;
    QTest::newRow("bytes after the message") << trailing;
    // Far fewer bytes follow than the 4294967295 announced, so the reader has to reject the length
    // itself instead of waiting for the rest. The explicit size keeps the array at these four
    // bytes.
    QTest::newRow("length beyond any survey") << QByteArray("\xff\xff\xff\xff", 4);
}

void TestSurveyMessage::garbledBytesAreNoMessage()
{
    QFETCH(QByteArray, bytes);

    SurveyMessageReader reader;
    // The good frame behind the damaged one is bait: a reader that skipped the damage and carried
    // on would return it from one of the two calls to next.
    reader.add(bytes + cli::frameOf(SurveyProgress{1}));
    QVERIFY(!reader.next());
    // Asked after next, since that call is where the bytes are examined as a frame.
    QVERIFY(reader.isGarbled());
    QVERIFY(!reader.next()); // nothing after garbage is trusted
}

QTEST_GUILESS_MAIN(TestSurveyMessage)
#include "tst_surveymessage.moc"
