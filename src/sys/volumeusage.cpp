// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/volumeusage.h"

#include <sys/statfs.h>

namespace sys {

std::optional<std::uint64_t> usedInodes(const QByteArray &hostPath)
{
    struct statfs volume = {};
    if (statfs(hostPath.constData(), &volume) != 0 || volume.f_files == 0 || volume.f_ffree > volume.f_files)
        return std::nullopt;
    return std::uint64_t(volume.f_files - volume.f_ffree);
}

} // namespace sys
