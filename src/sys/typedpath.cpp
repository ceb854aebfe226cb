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

enum class Escapes { Separators, Bytes };

// The names of the text after the drive: split at every "\" and "/", and,
// in the escape reading, with "\xHH" taken as the byte HH.
QList<QByteArray> namesOf(const QByteArray &rest, Escapes escapes)
{
    QList<QByteArray> names{QByteArray()};
    for (qsizetype at = 0; at < rest.size(); ++at) {
        const auto byte = escapes == Escapes::Bytes ? escapeAt(rest, at) : std::nullopt;
        if (byte) {
            names.last().append(*byte);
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

} // namespace

std::optional<TypedDrivePath> readTypedDrivePath(const QByteArray &typed)
{
    if (!isAbsoluteDrivePath(typed))
        return std::nullopt;
    const QByteArray rest = typed.mid(2);
    TypedDrivePath readings{carriedDrivePath(typed[0], namesOf(rest, Escapes::Separators)), std::nullopt};
    const QByteArray escaped = carriedDrivePath(typed[0], namesOf(rest, Escapes::Bytes));
    if (escaped != readings.plain)
        readings.escaped = escaped;
    return readings;
}

std::variant<QByteArray, AmbiguousDrivePath>
chosenReading(const TypedDrivePath &typed, const std::function<bool(const QByteArray &drivePath)> &exists)
{
    if (!typed.escaped || !exists(*typed.escaped))
        return typed.plain;
    if (exists(typed.plain))
        return AmbiguousDrivePath{typed.plain, *typed.escaped};
    return *typed.escaped;
}

} // namespace sys
