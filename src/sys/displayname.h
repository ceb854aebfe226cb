// SPDX-License-Identifier: GPL-3.0-or-later
// The text shown for a name or path kept as bytes. Names are UTF-8 on these
// systems but not always valid; a byte that does not belong to a valid UTF-8
// sequence is shown as "\xE9", so that two names that differ only in such
// bytes never look the same. The bytes themselves stay what every command uses.
//
// A name may hold a "\", which a drive path cannot carry as it is, since it
// separates the names there: a drive path carries it as "/", the one byte
// no name can hold (sys/drivepath.h), and it is shown as "\x5C", like the
// other bytes that the Windows view cannot carry. A "\" typed in a name (the
// text "\x5C" itself, say) is a byte like any other and is shown as "\x5C"
// too, so that no two names look the same.
#pragma once

#include <QByteArray>
#include <QString>

namespace sys {

// The text to show for `bytes`, a drive path or a name in one: valid UTF-8
// decoded, every other byte as "\xHH", and a name's "\" (carried as "/") as "\x5C".
QString displayName(const QByteArray &bytes);

// The text to show for a host path ("/media/x"): its names as displayName
// shows them, between "/".
QString displayHostPath(const QByteArray &hostPath);

// The text to show for one name of a folder, as the listing gave its bytes:
// a "\" in it is shown as "\x5C".
QString displayEntryName(const QByteArray &name);

// A name of a folder as a drive path carries it (its "\" as "/"), and back.
QByteArray nameInDrivePath(const QByteArray &name);
QByteArray nameFromDrivePath(const QByteArray &carried);

} // namespace sys
