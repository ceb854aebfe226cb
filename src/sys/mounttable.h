// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's mount table (/proc/self/mountinfo) as a list of entries: the
// one reader of its text in the program, so that every part that needs to
// know what is mounted where (the drive table, the listing that marks mount
// points, the command line) reads the same fields with the same un-escaping.
//
// Reading the table never touches a mounted volume: the kernel writes it from
// what it holds in memory, so a volume that has stopped answering does not
// hold its reader.
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace sys {

struct MountEntry {
    QByteArray id; // the mount's own id
    QByteArray parentId; // the id of the mount it is mounted on
    QByteArray device; // "MAJ:MIN" of the mounted file system
    QByteArray root; // the folder of the file system that the mount shows
    QByteArray mountPoint; // where it is mounted, un-escaped
    QByteArray options; // the mount point's own options ("rw,noatime")
    QByteArray fsType; // "ext4", "fuse.sshfs", ...
    QByteArray source; // "/dev/sda1", "server:/export", un-escaped
    QByteArray superOptions; // the file system's options ("rw,subvol=/@home")
};

// The entries of a mountinfo text, in its order (the order of mounting).
// Lines that cannot be read are left out. Pure.
QList<MountEntry> parseMountTable(const QByteArray &text);

// A field as mountinfo writes it: space, tab, newline and backslash as a
// backslash and three octal digits; anything else stays as it is.
QByteArray unescapeMountField(const QByteArray &field);

// The text of the process's mount table; none when it cannot be read (no /proc).
std::optional<QByteArray> readMountTableText(const QByteArray &path = "/proc/self/mountinfo");

// The entry of the mount that holds a host path, by name: the deepest mount
// point that contains it, the one mounted last where several share it.
// Null when none does (an empty table, a relative path).
const MountEntry *mountHolding(const QList<MountEntry> &table, const QByteArray &hostPath);

// Whether `path` is `folder` or lies inside it, by name.
bool isPathUnder(const QByteArray &path, const QByteArray &folder);

} // namespace sys
