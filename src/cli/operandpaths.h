// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's paths seen as drive paths: a path of this machine
// becomes the path on the drive whose volume holds it, and "E:" or "E:\dir"
// names a drive directly.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace cli {

// An absolute host path with "." and ".." resolved by name (as a drive path
// resolves them) and no repeated or trailing "/"; a relative path is taken
// from the current folder.
QByteArray absoluteHostPath(const QByteArray &path);

// The drive path of a host path, or none when no drive holds it or a name
// on the way cannot be written in a drive path (it holds a "\").
std::optional<QByteArray> drivePathOfHost(const QByteArray &hostPath);

// The drive path of a host path whose links are followed, when the drive
// that holds it by name also holds its file system: a pseudo file system
// (/proc, /sys) or any other mount that is not a drive lies on no drive.
std::optional<QByteArray> drivePathOnVolume(const QByteArray &realPath);

// Whether an operand is written as a drive path: a letter, ':' and nothing
// or a separator ("E:", "e:\", "E:/dir").
bool isDrivePath(const QByteArray &operand);

// The root ("E:\") of the drive to verify, or the one-line reason it is refused.
struct Refusal {
    QString message;
};
std::variant<QByteArray, Refusal> driveToVerify(const std::optional<QByteArray> &operand);

} // namespace cli
