// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/surveyjson.h"

#include "filedates/filedates.h"
#include "report/spantext.h"
#include "sys/displayname.h"

#include <QDateTime>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace cli {

namespace {

// The version of the object's layout: raised when a field changes its
// meaning or type, never when one is added.
constexpr int FormatVersion = 2;

// The offset belongs to this one moment, so the text shows the clock of that place and not of the
// machine that writes the report: second 0 with offset 3600 gives "1970-01-01T01:00:00+01:00".
QString isoTime(std::int64_t utcSecond, std::int32_t offset)
{
    return QDateTime::fromSecsSinceEpoch(utcSecond, Qt::OffsetFromUTC, offset).toString(Qt::ISODate);
}

QJsonValue spanObject(const survey::DaySpan &span)
{
    // A date without a usable span gets null, so a script can tell it from a span of no length.
    if (!span.isValid())
        return QJsonValue::Null;
    // Each end is written twice: as a clock text for people and as a full ISO time for scripts.
    // Midnight is ambiguous as a clock text, so the call says whether it opens the day (from) or
    // closes it (to).
    return QJsonObject{
        {QStringLiteral("from"), report::localClock(span.fromSecond, span.fromOffset, report::Midnight::StartOfDay)},
        {QStringLiteral("to"), report::localClock(span.toSecond, span.toOffset, report::Midnight::EndOfDay)},
        {QStringLiteral("fromTime"), isoTime(span.fromSecond, span.fromOffset)},
        {QStringLiteral("toTime"), isoTime(span.toSecond, span.toOffset)},
        {QStringLiteral("votes"), qint64(span.votes)},
        {QStringLiteral("share"), span.share()},
    };
}

// Whether a date's object tells its read votes and span.
enum class ReadFields { Known, Unknown };

// Serves both the entries of the rankings and the winner, whose fields surveyJson copies to the
// top level. A key added here therefore shows up in both places.
QJsonObject dateObject(const report::RankedDate &row, ReadFields read)
{
    const bool known = read == ReadFields::Known;
    // With Unknown, the read votes and the span are null but their keys stay, so each date object
    // has the same shape. The weekday is used as an index into DayNames without a check and must
    // be in its range.
    return QJsonObject{
        {QStringLiteral("date"), row.date.toString(Qt::ISODate)},
        {QStringLiteral("dateText"), row.text},
        {QStringLiteral("weekday"), QLatin1String(filedates::DayNames[row.weekday]).trimmed()},
        {QStringLiteral("votes"), qint64(row.votes)},
        {QStringLiteral("share"), row.share},
        {QStringLiteral("readVotes"), known ? QJsonValue(qint64(row.readVotes)) : QJsonValue()},
        {QStringLiteral("span"), known ? spanObject(row.span) : QJsonValue()},
    };
}

QJsonArray topDates(const std::vector<report::RankedDate> &ranked, ReadFields read)
{
    QJsonArray top;
    // A ranking shorter than RankedShown is given whole, and an empty one becomes an empty array.
    // The order of the ranking is kept.
    const std::size_t count = std::min(report::RankedShown, ranked.size());
    for (std::size_t i = 0; i < count; ++i)
        top.append(dateObject(ranked[i], read));
    return top;
}

QJsonArray doubtObjects(const report::RankedReport &report)
{
    QJsonArray doubts;
    for (const report::Doubt &doubt : report.doubtList)
        doubts.append(QJsonObject{{QStringLiteral("code"), doubt.code}, {QStringLiteral("text"), doubt.text}});
    return doubts;
}

// The folder's path on this machine, exactly: a drive path carries a name's
// own "\" as "/", which must not reach a script as if it were the name's byte.
QByteArray hostPathOf(const QByteArray &drivePath, const report::RankedReport &report)
{
    // Only the length of driveRoot is used, so the path must begin with it. With the drive root
    // "C:\" and the host root "/mnt/c", the path "C:\Users\me" leaves "Users\me" and ends as
    // "/mnt/c/Users/me".
    QByteArray host = report.hostRoot;
    for (const QByteArray &name : drivePath.mid(report.driveRoot.size()).split('\\')) {
        // Splitting gives empty pieces for a leading, trailing or doubled "\", and for the drive
        // root itself; they would add a stray "/".
        if (name.isEmpty())
            continue;
        // A host root of "/" already ends in the separator; without this test the result would
        // start with "//".
        if (!host.endsWith('/'))
            host += '/';
        // Names are turned back one at a time, after the split: a "\" that belongs to a name would
        // otherwise be taken for a separator.
        host += sys::nameFromDrivePath(name);
    }
    return host;
}

QJsonArray unreadableList(const report::RankedReport &report)
{
    QJsonArray folders;
    for (const QByteArray &path : report.unreadablePaths) {
        const QByteArray host = hostPathOf(path, report);
        // A file name on this machine is a row of bytes and need not be valid text, which a JSON
        // string must be. The Base64 form keeps the exact bytes, while "path" is for display.
        folders.append(QJsonObject{{QStringLiteral("path"), sys::displayName(path)},
                                   {QStringLiteral("hostPathBytes"), QString::fromLatin1(host.toBase64())}});
    }
    return folders;
}

QString accessTimesName(survey::AccessTimes accessTimes)
{
    // These words are part of the output that scripts compare, so they must not change with the
    // enum's names. A value outside the enum gives an empty string.
    switch (accessTimes) {
    case survey::AccessTimes::Recorded:
        return QStringLiteral("recorded");
    case survey::AccessTimes::NotRecorded:
        return QStringLiteral("notRecorded");
    case survey::AccessTimes::NeverAfterWrite:
        return QStringLiteral("neverReadAfterWrite");
    case survey::AccessTimes::DateOnly:
        return QStringLiteral("dateOnly");
    }
    return QString();
}

// The fields this version added to the first layout.
void addEvidence(QJsonObject &json, const report::RankedReport &report)
{
    const bool known = report.readsKnown();
    const ReadFields read = known ? ReadFields::Known : ReadFields::Unknown;
    // Summed over the whole read ranking, not only over the dates that readTopDates shows.
    std::int64_t readVotes = 0;
    for (const report::RankedDate &row : report.readRanked)
        readVotes += row.votes;
    json.insert(QStringLiteral("formatVersion"), FormatVersion);
    json.insert(QStringLiteral("doubtList"), doubtObjects(report));
    json.insert(QStringLiteral("accessTimes"), accessTimesName(report.accessTimes));
    json.insert(QStringLiteral("readsKnown"), known);
    json.insert(QStringLiteral("readsUnknownReason"),
                known ? QJsonValue() : QJsonValue(report::readsUnknownReason(report.accessTimes)));
    // Null says that reads could not be told, where 0 would claim that no file was read.
    json.insert(QStringLiteral("totalReadVotes"), known ? QJsonValue(qint64(readVotes)) : QJsonValue());
    json.insert(QStringLiteral("readTopDates"), known ? QJsonValue(topDates(report.readRanked, read)) : QJsonValue());
    // These two keys belong to the winning date. They are set to null here so that they exist
    // without a winner, and surveyJson overwrites them when there is one.
    json.insert(QStringLiteral("readVotes"), QJsonValue());
    json.insert(QStringLiteral("span"), QJsonValue());
    json.insert(QStringLiteral("unreadableFolderList"), unreadableList(report));
    json.insert(QStringLiteral("unreadableFoldersTruncated"), report.unreadableListCut());
}

} // namespace

QByteArray surveyJson(const report::RankedReport &report)
{
    // The five nulls from "date" to "share" keep those keys present when no date wins. QJsonObject
    // sorts its keys, so the order written here does not show in the output.
    QJsonObject json{
        {QStringLiteral("drive"), QString(QChar::fromLatin1(report.driveLetter)) + u':'},
        {QStringLiteral("driveRoot"), sys::displayName(report.driveRoot)},
        {QStringLiteral("hostPath"), sys::displayHostPath(report.hostRoot)},
        {QStringLiteral("hostPathBytes"), QString::fromLatin1(report.hostRoot.toBase64())},
        {QStringLiteral("date"), QJsonValue::Null},
        {QStringLiteral("dateText"), QJsonValue::Null},
        {QStringLiteral("weekday"), QJsonValue::Null},
        {QStringLiteral("votes"), QJsonValue::Null},
        {QStringLiteral("share"), QJsonValue::Null},
        {QStringLiteral("totalVotes"), qint64(report.totalVotes)},
        {QStringLiteral("doubt"), report.doubts.isEmpty() ? QJsonValue() : QJsonValue(report.doubts.join(u' '))},
        {QStringLiteral("doubts"), QJsonArray::fromStringList(report.doubts)},
        {QStringLiteral("accessTimesRecorded"), report.accessTimesRecorded},
        {QStringLiteral("topDates"),
         topDates(report.ranked, report.readsKnown() ? ReadFields::Known : ReadFields::Unknown)},
        {QStringLiteral("entries"), qint64(report.entries)},
        {QStringLiteral("folders"), qint64(report.folders)},
        {QStringLiteral("unreadableFolders"), qint64(report.unreadableFolders)},
        {QStringLiteral("entriesWithoutTime"), qint64(report.entriesWithoutTime)},
        {QStringLiteral("seconds"), report.seconds},
    };
    // Must come before the winner is copied in: it sets "readVotes" and "span" to null and would
    // wipe the winner's values if it ran later.
    addEvidence(json, report);
    if (const report::RankedDate *winner = report.winner()) {
        const QJsonObject won = dateObject(*winner, report.readsKnown() ? ReadFields::Known : ReadFields::Unknown);
        // Inserting under an existing key replaces its value, which is how the winner's fields
        // take the place of the nulls.
        for (auto field = won.begin(); field != won.end(); ++field)
            json.insert(field.key(), field.value());
    }
    // The compact form has no line breaks between its parts, and breaks inside strings are
    // escaped, so the object stays on one line. No newline is added at the end.
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace cli
