// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's operands seen as drive paths: a path of this machine
// becomes the path on the drive whose volume holds it, and "E:", "E:\dir" or
// "E:/dir" names a drive directly, its names typed as the program shows
// them (sys/typedpath.h: the plain reading first, "\xHH" as a byte only
// when the plain path does not exist, refused when both exist).
//
// Every question to the drive table (the one the program was given, passed
// as `drives`) and to the volumes that the command line asks goes through here, and the functions that ask a volume are
// called in a helper process (helperprocess.h) or the survey's process, never in the program itself.
#pragma once

#include "cli/refusal.h"
#include "sys/drives.h"
#include "sys/mountinfo.h"
#include "sys/volumerequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace cli {

// An absolute host path with "." and ".." resolved by name (as a drive path
// resolves them) and no repeated or trailing "/"; a relative path is taken
// from the current folder.
QByteArray absoluteHostPath(const QByteArray &path);

// The drive path of a host path, or none when no drive holds it.
std::optional<QByteArray> drivePathOfHost(const sys::DriveTable &drives, const QByteArray &hostPath);

// The drive path of a host path whose links are followed, when the drive
// that holds it by name also holds its file system: a pseudo file system
// (/proc, /sys) or any other mount that is not a drive lies on no drive.
std::optional<QByteArray> drivePathOnVolume(const sys::DriveTable &drives, const QByteArray &realPath);

// Whether an operand is written as a drive path: a letter, ':' and nothing
// or a separator ("E:", "e:\", "E:/dir").
bool isDrivePath(const QByteArray &operand);

// One reading of an operand: its drive, its drive path (a name's "\"
// carried as "/") and its host path.
using PlacedPath = sys::DriveLocation;

// An operand placed on its drive by name alone, the volume not asked: the
// plain reading, and the escape readings of a typed drive path. One question
// to the drive table (locate, locateTyped).
using PlacedOperand = sys::DriveReadings;

std::variant<PlacedOperand, Refusal> placeByName(const sys::DriveTable &drives, const QByteArray &operand);

// The reading the rule takes, asking the volume whether each exists.
// Asks the volume: run it as a volume request.
std::variant<PlacedPath, Refusal> chosenOnVolume(const PlacedOperand &placed, const QByteArray &operand);

// The host path a typed drive path names, by the reading rule, or why there
// is none. Asks the volume on the caller's thread: for the window's start
// folder, entered before the window exists.
std::variant<QByteArray, Refusal> hostPathOfTypedDrivePath(const sys::DriveTable &drives, const QByteArray &operand);

// The root ("E:\") of the drive to verify, or the reason it is refused.
// Asks the volume (through `boundary`, under its time limit) and the drive
// table: call it in a helper process.
std::variant<QByteArray, Refusal> driveToVerify(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                                const std::optional<QByteArray> &operand);

// The text of an operand as it is shown in a message.
QString shownOperand(const QByteArray &operand);

} // namespace cli
