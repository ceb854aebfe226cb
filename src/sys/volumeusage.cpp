// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/volumeusage.h"

#include <sys/statfs.h>

namespace sys {

// Both functions ask statfs about the volume that holds a path and return nothing when the call
// fails. The inode count is also refused when the total is zero or smaller than the free count,
// which would wrap the unsigned subtraction.
std::optional<std::uint64_t> usedInodes(const QByteArray &hostPath)
{
    struct statfs volume = {};
    if (statfs(hostPath.constData(), &volume) != 0 || volume.f_files == 0 || volume.f_ffree > volume.f_files)
        return std::nullopt;
    return std::uint64_t(volume.f_files - volume.f_ffree);
}

std::optional<VolumeSize> volumeSize(const QByteArray &hostPath)
{
    struct statfs volume = {};
    if (statfs(hostPath.constData(), &volume) != 0)
        return std::nullopt;
    const auto unit = std::uint64_t(volume.f_frsize ? volume.f_frsize : volume.f_bsize);
    // f_bavail leaves out the blocks reserved for root, so total minus available can be more than
    // the files take up.
    return VolumeSize{std::uint64_t(volume.f_blocks) * unit, std::uint64_t(volume.f_bavail) * unit};
}

} // namespace sys
