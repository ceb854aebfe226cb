// SPDX-License-Identifier: GPL-3.0-or-later
// A drive path as a user types it ("E:\docs\caf\xE9.txt", "e:/docs/a.txt")
// read into the drive path the program carries (sys/drivepath.h). After the
// drive letter, "\" and "/" both separate names, as the platform takes them.
// A name's bytes that the shown form writes out ("\x5C" for a name's own
// "\", "\xE9" for a byte that is not UTF-8, sys/displayname.h) may be typed
// the same way; but since "\" also separates, "\x86" may as well be a
// separator before a name "x86". The written rule:
//   1. the plain reading (every "\" a separator) is taken first;
//   2. the escape reading ("\xHH" the byte HH) only when the plain path does
//      not exist;
//   3. when both exist, neither: the path is refused, naming both.
// So "C:\usr\lib\x86_64-linux-gnu" never reaches a file "lib<0x86>_64-linux-gnu"
// beside the folder it names, and a name shown by the program, typed back,
// names that file.
#pragma once

#include <QByteArray>

#include <functional>
#include <optional>
#include <variant>

namespace sys {

// The two readings of a typed drive path, each as a carried drive path
// ("E:\a\b", with "." and ".." taken out by name). `escaped` is there only
// when it differs from `plain`.
struct TypedDrivePath {
    QByteArray plain;
    std::optional<QByteArray> escaped;
};

// The readings of `typed`, or none when it is not an absolute drive path
// ("E:", "E:\...", "E:/...").
std::optional<TypedDrivePath> readTypedDrivePath(const QByteArray &typed);

// Both readings name something: the path is refused.
struct AmbiguousDrivePath {
    QByteArray plain;
    QByteArray escaped;
};

// The reading the rule takes, given whether a reading's path exists (asked
// of the volume by the caller). The plain reading when neither exists, so
// that the caller reports that one as missing.
std::variant<QByteArray, AmbiguousDrivePath>
chosenReading(const TypedDrivePath &typed, const std::function<bool(const QByteArray &drivePath)> &exists);

} // namespace sys
