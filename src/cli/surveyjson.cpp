// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/surveyjson.h"

#include "filedates/filedates.h"
#include "sys/displayname.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace cli {

namespace {

constexpr std::size_t TopDates = 10;

QJsonObject dateObject(const report::RankedDate &row)
{
    return QJsonObject{
        {QStringLiteral("date"), row.date.toString(Qt::ISODate)},
        {QStringLiteral("dateText"), row.text},
        {QStringLiteral("weekday"), QLatin1String(filedates::DayNames[row.weekday]).trimmed()},
        {QStringLiteral("votes"), qint64(row.votes)},
        {QStringLiteral("share"), row.share},
    };
}

QJsonArray topDates(const report::RankedReport &report)
{
    QJsonArray top;
    const std::size_t count = std::min(TopDates, report.ranked.size());
    for (std::size_t i = 0; i < count; ++i)
        top.append(dateObject(report.ranked[i]));
    return top;
}

} // namespace

QByteArray surveyJson(const report::RankedReport &report)
{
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
        {QStringLiteral("topDates"), topDates(report)},
        {QStringLiteral("entries"), qint64(report.entries)},
        {QStringLiteral("folders"), qint64(report.folders)},
        {QStringLiteral("unreadableFolders"), qint64(report.unreadableFolders)},
        {QStringLiteral("entriesWithoutTime"), qint64(report.entriesWithoutTime)},
        {QStringLiteral("seconds"), report.seconds},
    };
    if (const report::RankedDate *winner = report.winner()) {
        const QJsonObject won = dateObject(*winner);
        for (auto field = won.begin(); field != won.end(); ++field)
            json.insert(field.key(), field.value());
    }
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace cli
