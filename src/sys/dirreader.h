// SPDX-License-Identifier: GPL-3.0-or-later
// Low-level directory reading for tree walkers: directory descriptors opened
// relative to one another, never through a link, and a directory's names read
// in one go through a buffer the walker lends, so that a walk can close a
// directory as soon as it has read it and open it again when it needs it.
#pragma once

#include "sys/errors.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace sys {

// An open directory descriptor; the destructor closes it.
class DirFd
{
public:
    DirFd() = default;
    explicit DirFd(int fd) : m_fd(fd) { }
    ~DirFd() { reset(); }
    DirFd(DirFd &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    DirFd &operator=(DirFd &&other) noexcept;
    DirFd(const DirFd &) = delete;
    DirFd &operator=(const DirFd &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    void reset();
    // Gives the descriptor up without closing it: the caller closes it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

// An opening: its descriptor, or the failure (of OpenFolder) that says why
// there is none.
struct OpenedDir {
    DirFd fd;
    std::optional<Failure> failure;
};

// What a walk makes of a failed opening. Gone: the folder is no longer
// there, or no longer a folder (it may be a link now), and is passed over.
// Out of descriptors: the process or the system has none left, and room may
// be made. Any other failure (no permission, an I/O error, a name too long)
// leaves the folder unread.
bool isGone(const Failure &failure);
bool isOutOfDescriptors(const Failure &failure);

// Opens a directory by its host path (the start of a walk).
OpenedDir openHostDirectory(const QByteArray &hostPath);
// Opens the directory `name` of the open directory `parentFd`, never through
// a link; ".." opens the parent.
OpenedDir openDirectoryAt(int parentFd, const char *name);
// The same for a walk that must not leave its volume: when `name` is the
// mount point of another volume, nothing is asked of that volume (a silent
// network server cannot hold the walk there) and `otherVolume` is set.
OpenedDir openDirectoryWithinVolume(int parentFd, const char *name, bool &otherVolume);

// The listing of one directory: for each entry whose name can match the
// mask (sys::mayMatch), its d_type byte followed by its name and a NUL.
using PackedNames = std::vector<char>;

// The read buffer a walker lends to readNames: one per walker, whatever the depth.
class ReadBuffer
{
public:
    ReadBuffer();
    char *data() { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::vector<char> m_bytes;
};

// Appends the names of the open directory `fd` that can match `mask` to
// `names`. Returns false when the listing failed part way.
bool readNames(int fd, std::uint32_t mask, ReadBuffer &buffer, PackedNames &names);

// How many directories one of `walkers` walkers running at once may keep
// open: a share of the open-file soft limit, leaving most of it to the rest
// of the program, and never less than a walk needs to go on.
int openDirectoryBudget(int walkers);

} // namespace sys
