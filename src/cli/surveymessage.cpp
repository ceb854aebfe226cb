// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/surveymessage.h"

#include <QDataStream>
#include <QIODevice>

#include <type_traits>

namespace cli {

namespace {

// Both ends are the same program; the version only pins the encoding.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
// The size of the quint32 that frameOf writes first; the two must change together.
constexpr qsizetype LengthBytes = 4;
// Far beyond any survey (a few hundred bytes per distinct date): a longer
// frame can only be garbage, and must not make the reader wait for it.
constexpr quint32 LongestFrame = 256u * 1024 * 1024;

// These numbers go into the frame. They start at 1, so a zero byte, which is also what a failed
// read leaves, names no kind.
enum class Kind : quint8 { Estimate = 1, Progress, Outcome, Failure };

// The fields go out in the order in which the matching read() takes them, each cast to a fixed
// width. A field added on one side only would shift everything after it.
void write(QDataStream &out, const std::vector<survey::DateVotes> &list)
{
    out << quint32(list.size());
    for (const survey::DateVotes &votes : list) {
        const survey::DaySpan &span = votes.span;
        out << votes.text << votes.date << qint64(votes.votes) << qint64(votes.readVotes) << qint64(span.fromSecond)
            << qint64(span.toSecond) << qint32(span.fromOffset) << qint32(span.toOffset) << qint64(span.votes)
            << qint64(span.dayVotes);
    }
}

void read(QDataStream &in, std::vector<survey::DateVotes> &list)
{
    quint32 count = 0;
    in >> count;
    // Read one by one, never reserved from the count: a garbled count ends
    // at the end of the frame, not in a huge allocation.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        // An entry cut off by the end of the frame is still appended, half filled. The loop then
        // stops on the stream's status, and SurveyMessageReader::next() drops the whole message
        // for the same reason.
        survey::DateVotes votes;
        qint64 number = 0, read = 0, from = 0, to = 0, spanVotes = 0, dayVotes = 0;
        qint32 fromOffset = 0, toOffset = 0;
        in >> votes.text >> votes.date >> number >> read >> from >> to >> fromOffset >> toOffset >> spanVotes
            >> dayVotes;
        votes.votes = number;
        votes.readVotes = read;
        votes.span = survey::DaySpan{from, to, fromOffset, toOffset, spanVotes, dayVotes};
        list.push_back(std::move(votes));
    }
}

void write(QDataStream &out, const std::vector<QByteArray> &paths)
{
    out << quint32(paths.size());
    for (const QByteArray &path : paths)
        out << path;
}

void read(QDataStream &in, std::vector<QByteArray> &paths)
{
    quint32 count = 0;
    in >> count;
    // As for the dates, the count is only an upper limit: the loop ends at the first failed read.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray path;
        in >> path;
        paths.push_back(std::move(path));
    }
}

void write(QDataStream &out, const survey::SurveyOutcome &outcome)
{
    const survey::Survey &survey = outcome.survey;
    // The two lists stand between the plain fields, so readOutcome has to call read() at the same
    // two places.
    out << quint8(outcome.end) << qint8(survey.driveLetter) << survey.driveRoot << survey.hostRoot;
    write(out, survey.votesPerDate);
    out << qint64(survey.entries) << qint64(survey.folders) << qint64(survey.unreadableFolders)
        << qint64(survey.entriesWithoutTime) << survey.seconds << quint8(survey.accessTimes) << survey.today;
    write(out, survey.unreadablePaths);
}

std::optional<survey::SurveyOutcome> readOutcome(QDataStream &in)
{
    survey::SurveyOutcome outcome;
    survey::Survey &survey = outcome.survey;
    // Enums and counts are read into plain integers first, and reach the outcome only after the
    // range check below.
    quint8 end = 0;
    qint8 letter = 0;
    in >> end >> letter >> survey.driveRoot >> survey.hostRoot;
    read(in, survey.votesPerDate);
    qint64 entries = 0, folders = 0, unreadable = 0, withoutTime = 0;
    quint8 accessTimes = 0;
    in >> entries >> folders >> unreadable >> withoutTime >> survey.seconds >> accessTimes >> survey.today;
    read(in, survey.unreadablePaths);
    // NoSuchDrive and DateOnly serve as the highest valid values of their enums; a value added
    // beyond them needs a new bound here. A failed read is not noticed here but by the caller,
    // from the stream's status.
    if (end > quint8(survey::SurveyEnd::NoSuchDrive) || accessTimes > quint8(survey::AccessTimes::DateOnly))
        return std::nullopt;
    outcome.end = survey::SurveyEnd(end);
    survey.driveLetter = char(letter);
    survey.entries = entries;
    survey.folders = folders;
    survey.unreadableFolders = unreadable;
    survey.entriesWithoutTime = withoutTime;
    survey.accessTimes = survey::AccessTimes(accessTimes);
    return outcome;
}

std::optional<SurveyMessage> readMessage(QDataStream &in)
{
    quint8 kind = 0;
    in >> kind;
    // Kind has a fixed underlying type, so casting any byte to it is defined; an unknown one
    // matches no case and reaches the last return.
    switch (Kind(kind)) {
    case Kind::Estimate: {
        quint64 entries = 0;
        in >> entries;
        return SurveyEstimate{entries};
    }
    case Kind::Progress: {
        qint64 entries = 0;
        in >> entries;
        return SurveyProgress{entries};
    }
    case Kind::Outcome:
        if (auto outcome = readOutcome(in))
            return std::move(*outcome);
        return std::nullopt;
    case Kind::Failure: {
        // A failure travels as its value: the window and the command line word it.
        survey::SurveyFailure failure;
        in >> failure.failure;
        return failure;
    }
    }
    return std::nullopt;
}

} // namespace

QByteArray frameOf(const SurveyMessage &message)
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    // Holds the place of the length, which is known only once the content has been written.
    out << quint32(0); // the length, set below
    std::visit(
        [&out](const auto &content) {
            using Content = std::decay_t<decltype(content)>;
            // The branch is chosen at compile time for each type in the variant. The last one
            // takes whatever is left, so a new message type needs its own branch before it.
            if constexpr (std::is_same_v<Content, SurveyEstimate>)
                out << quint8(Kind::Estimate) << quint64(content.entries);
            else if constexpr (std::is_same_v<Content, SurveyProgress>)
                out << quint8(Kind::Progress) << qint64(content.entries);
            else if constexpr (std::is_same_v<Content, survey::SurveyOutcome>)
                write(out << quint8(Kind::Outcome), content);
            else
                out << quint8(Kind::Failure) << content.failure;
        },
        message);
    // The length leaves out its own four bytes. A progress message has one byte of kind and eight
    // of count: the frame is 13 bytes long and its length says 9.
    const quint32 length = quint32(frame.size() - LengthBytes);
    // Highest byte first, as next() puts it together: the shifts are 24, 16, 8 and 0, so a length
    // of 9 is written as 00 00 00 09.
    for (qsizetype i = 0; i < LengthBytes; ++i)
        frame[i] = char((length >> (8 * (LengthBytes - 1 - i))) & 0xFF);
    return frame;
}

std::optional<SurveyMessage> SurveyMessageReader::next()
{
    // An empty result means either that more bytes are needed or that the stream is garbled;
    // m_garbled tells which. Once set, it stops all further reading here, since the start of the
    // next frame can no longer be found.
    if (m_garbled || m_pending.size() < LengthBytes)
        return std::nullopt;
    quint32 length = 0;
    // The bytes 00 00 01 2C give 1 * 256 + 44 = 300. The cast to quint8 matters where char is
    // signed: a byte from 0x80 up would otherwise set all the higher bits.
    for (qsizetype i = 0; i < LengthBytes; ++i)
        length = (length << 8) | quint8(m_pending[i]);
    // Tested before the wait for the content, or a garbled length would keep the reader waiting
    // for bytes that never come.
    if (length > LongestFrame) {
        m_garbled = true;
        return std::nullopt;
    }
    // The bytes of an unfinished frame stay where they are, and a later call reads the length
    // afresh.
    if (m_pending.size() - LengthBytes < qsizetype(length))
        return std::nullopt;

    // The stream gets its own copy of the content, so the frame can be taken off the buffer before
    // it is read. Bytes of a following frame stay for the next call.
    QDataStream in(m_pending.mid(LengthBytes, length));
    in.setVersion(StreamVersion);
    m_pending.remove(0, LengthBytes + length);
    std::optional<SurveyMessage> message = readMessage(in);
    // The length and the content must agree exactly: too few bytes show in the status, and bytes
    // left over show in atEnd(). Either way the message is dropped, though its parts may have
    // looked valid.
    if (!message || in.status() != QDataStream::Ok || !in.atEnd()) {
        m_garbled = true;
        return std::nullopt;
    }
    return message;
}

} // namespace cli
