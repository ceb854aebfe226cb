// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/typedpath.h"

#include "sys/drivepath.h"

#include <QList>

namespace sys {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte a "\xHH" at `at` stands for, or none when there is no such escape
// there. NUL and "/" are no escape: no name can hold them.
std::optional<char> escapeAt(const QByteArray &text, qsizetype at)
{
    if (at + 3 >= text.size() || text[at] != '\\' || (text[at + 1] != 'x' && text[at + 1] != 'X'))
        return std::nullopt;
    const int high = hexValue(text[at + 2]);
    const int low = hexValue(text[at + 3]);
    if (high < 0 || low < 0)
        return std::nullopt;
    const char byte = char(high * 16 + low);
    if (byte == '\0' || byte == '/')
        return std::nullopt;
    return byte;
}

// The positions in the text after the drive where a "\xHH" may be a byte:
// not the separator that opens the path at the root.
QList<qsizetype> escapesOf(const QByteArray &rest)
{
    QList<qsizetype> positions;
    for (qsizetype at = 1; at < rest.size(); ++at) {
        if (escapeAt(rest, at))
            positions.append(at);
    }
    return positions;
}

// The names of the text after the drive, split at every "\" and "/" but the
// escapes at `asBytes`, each taken as its byte.
QList<QByteArray> namesOf(const QByteArray &rest, const QList<qsizetype> &asBytes)
{
    QList<QByteArray> names{QByteArray()};
    for (qsizetype at = 0; at < rest.size(); ++at) {
        if (asBytes.contains(at)) {
            names.last().append(*escapeAt(rest, at));
            at += 3;
        } else if (rest[at] == '\\' || rest[at] == '/') {
            names.append(QByteArray());
        } else {
            names.last().append(rest[at]);
        }
    }
    return names;
}

QByteArray carriedDrivePath(char letter, const QList<QByteArray> &names)
{
    QByteArray path = rootOfDrive(letter);
    for (const QByteArray &name : withoutDotSteps(names))
        path = childPath(path, name);
    return path;
}

// Every choice of bytes among the escapes but none, as sets of positions;
// past MaxEscapeChoices escapes, all of them.
QList<QList<qsizetype>> byteChoices(const QList<qsizetype> &escapes)
{
    if (escapes.size() > MaxEscapeChoices)
        return {escapes};
    QList<QList<qsizetype>> choices;
    for (quint32 mask = 1; mask < (quint32(1) << escapes.size()); ++mask) {
        QList<qsizetype> chosen;
        for (qsizetype i = 0; i < escapes.size(); ++i) {
            if (mask & (quint32(1) << i))
                chosen.append(escapes[i]);
        }
        choices.append(chosen);
    }
    return choices;
}

} // namespace

std::optional<TypedDrivePath> readTypedDrivePath(const QByteArray &typed)
{
    if (!isAbsoluteDrivePath(typed))
        return std::nullopt;
    const QByteArray rest = typed.mid(2);
    TypedDrivePath readings{carriedDrivePath(typed[0], namesOf(rest, {})), {}};
    for (const QList<qsizetype> &asBytes : byteChoices(escapesOf(rest))) {
        const QByteArray escaped = carriedDrivePath(typed[0], namesOf(rest, asBytes));
        if (escaped != readings.plain && !readings.escaped.contains(escaped))
            readings.escaped.append(escaped);
    }
    return readings;
}

std::variant<QByteArray, AmbiguousDrivePath>
chosenReading(const TypedDrivePath &typed, const std::function<bool(const QByteArray &drivePath)> &exists)
{
    QList<QByteArray> found;
    if (!typed.escaped.isEmpty() && exists(typed.plain))
        found.append(typed.plain);
    for (const QByteArray &reading : typed.escaped) {
        if (found.size() < 2 && exists(reading))
            found.append(reading);
    }
    if (found.size() == 2)
        return AmbiguousDrivePath{found[0], found[1]};
    return found.isEmpty() ? typed.plain : found[0];
}

} // namespace sys
