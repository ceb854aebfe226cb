// SPDX-License-Identifier: GPL-3.0-or-later
// One file's dates as one JSON object on one line, for scripts.
#pragma once

#include "filedates/filedates.h"

#include <QByteArray>

#include <array>

namespace cli {

// Keys: file (as named on the command line) and fileBytes, drivePath,
// hostPath and hostPathBytes: the paths as the program shows them
// (sys/displayname.h) and, for the operand and the host path, their exact
// bytes in base64; created, modified and lastAccessed, each {time, text}: time is
// the stamp in ISO 8601 with the local offset, to 100 ns (null when the file
// system keeps no such stamp), text is the window's text ("Unknown" for a
// stamp the window cannot show, such as one before 1980).
QByteArray datesJson(const QByteArray &file, const QByteArray &drivePath, const QByteArray &hostPath,
                     const std::array<filedates::DateRow, 3> &table);

// A stamp in ISO 8601 with the offset of the local time zone at that instant,
// e.g. "2024-03-05T09:30:00.0000000+01:00"; none for a zero stamp.
std::optional<QString> isoTime(sys::FileTime stamp);

} // namespace cli
