// SPDX-License-Identifier: GPL-3.0-or-later
// A drive path as a user types it ("E:\docs\caf\xE9.txt", "e:/docs/a.txt")
// read into the drive path the program carries (sys/drivepath.h). After the
// drive letter, "\" and "/" both separate names, as the platform takes them.
// A name's bytes that the shown form writes out ("\x5C" for a name's own
// "\", "\xE9" for a byte that is not UTF-8, sys/displayname.h) may be typed
// the same way; but since "\" also separates, "\x86" may as well be a
// separator before a name "x86". The written rule:
//   1. the plain reading (every "\" a separator) is taken first;
//   2. an escape reading ("\xHH" the byte HH) only when the plain path does
//      not exist, and only when one alone exists;
//   3. when two readings exist, neither: the path is refused, naming both.
// So "C:\usr\lib\x86_64-linux-gnu" never reaches a file "lib<0x86>_64-linux-gnu"
// beside the folder it names, and a name shown by the program, typed back,
// names that file.
#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>
#include <variant>

namespace sys {

// The readings of a typed drive path, each as a carried drive path ("E:\a\b",
// with "." and ".." taken out by name): `plain`, with every "\" a separator,
// and the escape readings, in which each "\xHH" is either the byte HH or a
// separator before a name "xHH", at least one of them a byte (distinct, none
// equal to `plain`). A "\" that opens the path after the drive is the root's
// separator, never a byte. Past MaxEscapeChoices escapes, the one escape
// reading has every "\xHH" a byte.
struct TypedDrivePath {
    QByteArray plain;
    QList<QByteArray> escaped;
};

inline constexpr int MaxEscapeChoices = 8;

// The readings of `typed`, or none when it is not an absolute drive path
// ("E:", "E:\...", "E:/...").
std::optional<TypedDrivePath> readTypedDrivePath(const QByteArray &typed);

// Two readings that both name something: the path is refused. `first` is
// the plain reading when it is one of them.
struct AmbiguousDrivePath {
    QByteArray first;
    QByteArray second;
};

// The reading the rule takes, given whether a reading's path exists (asked
// of the volume by the caller): the plain reading when it exists and no
// escape reading does; else the one escape reading that exists; the plain
// reading when none exists, so that the caller reports that one as missing.
std::variant<QByteArray, AmbiguousDrivePath>
chosenReading(const TypedDrivePath &typed, const std::function<bool(const QByteArray &drivePath)> &exists);

} // namespace sys
