// SPDX-License-Identifier: GPL-3.0-or-later
// A folder held open by its directory descriptor, so that commands act on the
// folder that was listed even when another program renames it or puts a link
// in its place afterwards.
#pragma once

#include <QByteArray>

namespace sys {

class FolderHandle
{
public:
    // Holds no folder: every command on it fails with "path not found".
    FolderHandle() = default;
    // Opens the folder at a drive path. No symbolic link below the drive's
    // root is followed, so a link swapped into any part of the path is
    // refused. Throws the platform's error when the folder cannot be opened.
    explicit FolderHandle(const QByteArray &drivePath);
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    // The folder at a drive path, or a handle holding nothing when it cannot be opened.
    static FolderHandle openIfPossible(const QByteArray &drivePath);

    bool isOpen() const { return m_fd >= 0; }
    // The descriptor (opened with O_PATH): a base for the *at() calls.
    int fd() const { return m_fd; }
    const QByteArray &drivePath() const { return m_drivePath; }
    bool isDriveRoot() const { return m_isDriveRoot; }

    // A second handle on the same folder, with a descriptor of its own, for
    // a request that may run on after this handle is gone (volumerequest.h).
    // Throws the platform's error when none can be made.
    FolderHandle duplicate() const;

    // Throws the platform's error unless this handle holds a folder that is
    // still the one found at its drive path (same device and inode, reached
    // without links). Commands call it before they change anything. A volume
    // that does not answer within the time limit fails as not ready
    // (NotAnsweringError), see volumerequest.h.
    void checkStillAtPath() const;

private:
    int m_fd = -1;
    QByteArray m_drivePath;
    bool m_isDriveRoot = false;
};

} // namespace sys
