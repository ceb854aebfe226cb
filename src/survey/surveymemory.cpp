// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/surveymemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace survey {

namespace {

// One line per volume: letter, file system, mount point (base64), entries, tab-separated.
QByteArray keyOf(const sys::Drive &drive)
{
    return QByteArray(1, drive.letter) + '\t' + drive.fileSystem + '\t' + drive.mountPoint.toBase64();
}

QList<QByteArray> readLines()
{
    QFile file(QString::fromLocal8Bit(surveyMemoryPath()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A state file of this program is a few kilobytes; anything larger is not one.
    constexpr qint64 LargestStateFile = qint64(256) * 1024;
    const QByteArray content = file.read(LargestStateFile);
    return content.split('\n');
}

// The key and the count of a line; none for a line that is not one.
std::optional<std::pair<QByteArray, std::uint64_t>> parse(const QByteArray &line)
{
    const qsizetype tab = line.lastIndexOf('\t');
    if (tab <= 0)
        return std::nullopt;
    bool ok = false;
    const std::uint64_t entries = line.mid(tab + 1).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair{line.left(tab), entries};
}

} // namespace

QByteArray surveyMemoryPath()
{
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (base.isEmpty() || !base.startsWith('/'))
        base = qgetenv("HOME") + "/.local/state";
    return base + "/folvik/surveys";
}

std::optional<std::uint64_t> rememberedEntries(const sys::Drive &drive)
{
    const QByteArray key = keyOf(drive);
    for (const QByteArray &line : readLines()) {
        const auto parsed = parse(line);
        if (parsed && parsed->first == key && parsed->second > 0)
            return parsed->second;
    }
    return std::nullopt;
}

void rememberEntries(const sys::Drive &drive, std::int64_t entries)
{
    if (entries <= 0)
        return;
    const QByteArray key = keyOf(drive);
    QByteArray content = key + '\t' + QByteArray::number(entries) + '\n';
    int kept = 1;
    for (const QByteArray &line : readLines()) {
        const auto parsed = parse(line);
        if (!parsed || parsed->first == key || kept == MaxRememberedVolumes)
            continue;
        content += line + '\n';
        ++kept;
    }
    const QString path = QString::fromLocal8Bit(surveyMemoryPath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size())
        file.commit();
}

} // namespace survey
