// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/surveyjson.h"

#include "filedates/filedates.h"
#include "scan/lastscan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace cli {

namespace {

constexpr std::size_t TopDates = 10;

QString weekdayOf(const QDate &date)
{
    return QLatin1String(filedates::DayNames[filedates::weekdayNumber(date)]).trimmed();
}

QJsonObject dateObject(const scan::DateVotes &votes)
{
    return QJsonObject{
        {QStringLiteral("date"), votes.date.toString(Qt::ISODate)},
        {QStringLiteral("dateText"), votes.text},
        {QStringLiteral("weekday"), weekdayOf(votes.date)},
        {QStringLiteral("votes"), qint64(votes.votes)},
    };
}

QJsonArray topDates(const scan::Survey &survey)
{
    QJsonArray top;
    const std::size_t count = std::min(TopDates, survey.votesPerText.size());
    for (std::size_t i = 0; i < count; ++i)
        top.append(dateObject(survey.votesPerText[i]));
    return top;
}

} // namespace

QByteArray surveyJson(const scan::Survey &survey)
{
    QJsonObject json{
        {QStringLiteral("drive"), QString(QChar::fromLatin1(survey.driveLetter)) + u':'},
        {QStringLiteral("driveRoot"), QString::fromLocal8Bit(survey.driveRoot)},
        {QStringLiteral("hostPath"), QString::fromLocal8Bit(survey.hostRoot)},
        {QStringLiteral("date"), QJsonValue::Null},
        {QStringLiteral("dateText"), QJsonValue::Null},
        {QStringLiteral("weekday"), QJsonValue::Null},
        {QStringLiteral("votes"), QJsonValue::Null},
        {QStringLiteral("totalVotes"), qint64(survey.totalVotes())},
        {QStringLiteral("doubt"), QJsonValue::Null},
        {QStringLiteral("accessTimesRecorded"), survey.accessTimes == scan::AccessTimes::Recorded},
        {QStringLiteral("topDates"), topDates(survey)},
        {QStringLiteral("entries"), qint64(survey.entries)},
        {QStringLiteral("folders"), qint64(survey.folders)},
        {QStringLiteral("unreadableFolders"), qint64(survey.unreadableFolders)},
        {QStringLiteral("entriesWithoutTime"), qint64(survey.entriesWithoutTime)},
        {QStringLiteral("seconds"), survey.seconds},
    };
    if (const auto winner = survey.winner()) {
        const QJsonObject won = dateObject(*winner);
        for (auto field = won.begin(); field != won.end(); ++field)
            json.insert(field.key(), field.value());
    }
    if (const auto doubt = scan::doubtLine(survey))
        json.insert(QStringLiteral("doubt"), *doubt);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace cli
