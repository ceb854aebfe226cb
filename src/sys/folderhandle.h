// SPDX-License-Identifier: GPL-3.0-or-later
// A folder held open by its directory descriptor for the length of one
// request, so that the request acts on the folder that was listed even when
// another program renames it or puts a link in its place meanwhile. Between
// requests nothing is held: the folder is known by where it is and which
// folder it was (ListedFolder), and opened again, and checked, for the next.
#pragma once

#include "sys/errors.h"

#include <QByteArray>

#include <cstdint>

namespace sys {

class DriveTable;

// Where a folder is: its drive path, and the host path of its drive's root
// and below it, taken from the drive table when the folder is named, so that
// a helper thread opens it without reading process-wide state.
struct FolderLocation {
    QByteArray drivePath;
    QByteArray mountPoint;
    QByteArray relative; // below the mount point, without a leading "/"; empty at the root
    bool isDriveRoot() const { return relative.isEmpty(); }
    // The host path of the folder's entry `name`, or of the folder itself
    // when `name` is empty.
    QByteArray hostPathOf(const QByteArray &name) const;
    // The entry `name` of the folder (the folder itself when empty) by both
    // its paths; nothing for a location that names no folder.
    FilePlace placeOf(const QByteArray &name) const;
};

// The location of the folder at a drive path of `drives`; throws the
// platform's error for a path on no drive.
FolderLocation locateFolder(const DriveTable &drives, const QByteArray &drivePath);

// A folder that was listed: where it was, and which folder it was (device and
// inode), so that a later command acts only on that very folder.
struct ListedFolder {
    FolderLocation location;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool isKnown() const { return !location.drivePath.isEmpty(); }
    const QByteArray &drivePath() const { return location.drivePath; }
};

class FolderHandle
{
public:
    // Holds no folder: every command on it fails with "path not found".
    FolderHandle() = default;
    // Opens the folder at a drive path. No symbolic link below the drive's
    // root is followed, so a link swapped into any part of the path is
    // refused. Throws the platform's error when the folder cannot be opened.
    FolderHandle(const DriveTable &drives, const QByteArray &drivePath);
    explicit FolderHandle(const FolderLocation &location);
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    // The listed folder, opened again at its path: throws the platform's
    // error when it cannot be opened, and "path not found" when the folder
    // found there now is another one (moved away, replaced).
    static FolderHandle reopen(const ListedFolder &listed);

    // What the handle holds, as a later request will look for it.
    ListedFolder listed() const;

    bool isOpen() const { return m_fd >= 0; }
    // The descriptor (opened with O_PATH): a base for the *at() calls.
    int fd() const { return m_fd; }
    const QByteArray &drivePath() const { return m_drivePath; }
    const FolderLocation &location() const { return m_location; }
    bool isDriveRoot() const { return m_isDriveRoot; }

    // A second handle on the same folder, with a descriptor of its own.
    // Throws the platform's error when none can be made.
    FolderHandle duplicate() const;

    // Throws the platform's error unless this handle holds a folder that is
    // still the one found at its drive path (same device and inode, reached
    // without links). Commands call it before they change anything. It asks
    // the volume: run it as a volume request (volumerequest.h).
    void checkStillAtPath() const;

private:
    int m_fd = -1;
    FolderLocation m_location;
    QByteArray m_drivePath;
    bool m_isDriveRoot = false;
};

} // namespace sys
