// SPDX-License-Identifier: GPL-3.0-or-later
// How full a volume is: its used inodes, as far as a long walk needs to know
// them in advance, and its size in bytes, for the drives' hints.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace sys {

// The number of files and directories the volume holding `hostPath` keeps
// (its used inodes); none when the file system does not report a count
// (some report zero inodes, e.g. btrfs or network file systems).
std::optional<std::uint64_t> usedInodes(const QByteArray &hostPath);

// The size of the volume holding `hostPath` and the bytes free on it for
// the user; none when it cannot be asked. It asks the volume: run it as a
// volume request (volumerequest.h).
struct VolumeSize {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
};
std::optional<VolumeSize> volumeSize(const QByteArray &hostPath);

} // namespace sys
