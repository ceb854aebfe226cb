// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/datesjson.h"

#include "sys/displayname.h"
#include "sys/filetime.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace cli {

namespace {

// Turns one file's names, paths and stamps into a compact JSON object. datesJson writes the paths
// and adds one object per table row through stampObject, which takes the exact time from isoTime
// and the readable text from the row.
constexpr std::int64_t TicksPerSecond = 10'000'000; // of a FileTime

// Matched by index to the rows given to datesJson, so a change of order here must be made in the
// table too.
const char *const Keys[] = {"created", "modified", "lastAccessed"};

// The sign is taken before dividing, so both fields stay positive: -12600 seconds is 210 minutes,
// giving "-03:30". Seconds beyond a whole minute are dropped.
QString offsetText(std::int64_t seconds)
{
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const std::int64_t minutes = (seconds < 0 ? -seconds : seconds) / 60;
    return sign + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QJsonObject stampObject(const filedates::DateRow &row)
{
    const auto time = row.stamp ? isoTime(*row.stamp) : std::nullopt;
    return QJsonObject{
        {QStringLiteral("time"), time ? QJsonValue(*time) : QJsonValue()},
        {QStringLiteral("text"), row.text()},
    };
}

} // namespace

std::optional<QString> isoTime(sys::FileTime stamp)
{
    if (stamp == 0)
        return std::nullopt;
    const std::int64_t seconds = sys::unixSecondsFromFileTime(stamp);
    // Without a known local offset the time is written in UTC, as "+00:00".
    const std::int64_t offset = sys::localUtcOffset(seconds).value_or(0);
    // The part below one second, 0 to 9,999,999, hence seven digits: 5 ticks print as "0000005".
    const auto ticks = std::int64_t(stamp % std::uint64_t(TicksPerSecond));
    // Adding the offset and formatting as UTC yields the local clock time: 08:30 UTC with offset
    // 3600 reads 09:30, and "+01:00" follows.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds + offset, QTimeZone::utc());
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'.'
        + QStringLiteral("%1").arg(ticks, 7, 10, QChar(u'0')) + offsetText(offset);
}

QByteArray datesJson(const QByteArray &file, const QByteArray &drivePath, const QByteArray &hostPath,
                     const std::array<filedates::DateRow, 3> &table)
{
    QJsonObject json{
        {QStringLiteral("file"), sys::displayTypedText(file)},
        {QStringLiteral("fileBytes"), QString::fromLatin1(file.toBase64())},
        {QStringLiteral("drivePath"), sys::displayName(drivePath)},
        {QStringLiteral("hostPath"), sys::displayHostPath(hostPath)},
        {QStringLiteral("hostPathBytes"), QString::fromLatin1(hostPath.toBase64())},
    };
    for (std::size_t i = 0; i < table.size(); ++i)
        json.insert(QLatin1String(Keys[i]), stampObject(table[i]));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace cli
