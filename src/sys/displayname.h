// SPDX-License-Identifier: GPL-3.0-or-later
// The one text shown for a name or path kept as bytes, in the window and at
// the command line alike. Names are UTF-8 on these systems but not always
// valid, and a valid name may still hide what it is; so every byte that
// cannot be shown as it is written out as "\xHH" (hexadecimal, upper case):
//   - a byte that does not belong to a valid UTF-8 sequence ("caf\xE9");
//   - the bytes of a control character: C0 (below U+0020), DEL, C1
//     (U+0080 to U+009F, "\xC2\x85");
//   - the bytes of a bidirectional control (U+061C, U+200E, U+200F, U+202A to
//     U+202E, U+2066 to U+2069), which can make a name read as another
//     ("\xE2\x80\xAE");
//   - a name's own "\", which a drive path cannot carry as it is, since it
//     separates the names there: "\x5C".
// So two names that differ always look different, and the shown text, typed
// back into a drive path, names the same bytes (sys/typedpath.h). The bytes
// themselves stay what every command uses.
//
// Inside the program a drive path carries a name's "\" as "/", the one byte
// no name can hold (sys/drivepath.h); that carrier is never shown.
#pragma once

#include <QByteArray>
#include <QString>

namespace sys {

// The text to show for `bytes`, a drive path or a name in one, as a drive
// path carries it: its "\" separators as they are, a name's "\" (carried as
// "/") as "\x5C", and every byte described above as "\xHH".
QString displayName(const QByteArray &bytes);

// The text to show for a host path ("/media/x"): its names as
// displayEntryName shows them, between "/".
QString displayHostPath(const QByteArray &hostPath);

// The text to show for one name of a folder, as the listing gave its bytes:
// a "\" in it is shown as "\x5C".
QString displayEntryName(const QByteArray &name);

// The text to show for text that is neither a name nor a path of the
// program's own, such as an operand as it was typed: "\" and "/" as they are,
// the other bytes described above as "\xHH".
QString displayTypedText(const QByteArray &text);

// A name of a folder as a drive path carries it (its "\" as "/"), and back.
QByteArray nameInDrivePath(const QByteArray &name);
QByteArray nameFromDrivePath(const QByteArray &carried);

} // namespace sys
