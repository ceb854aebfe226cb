// SPDX-License-Identifier: GPL-3.0-or-later
// Drive paths and host paths on any bytes: no crash, and a drive path that
// maps to a host path maps back to a drive path naming the same host path.
#include "sys/drives.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool tableSet = [] {
        sys::setDrives({{'C', sys::DriveKind::Fixed, "/", {}, {}},
                        {'D', sys::DriveKind::Fixed, "/home", {}, {}},
                        {'E', sys::DriveKind::Removable, "/media/user/USB STICK", {}, {}},
                        {'N', sys::DriveKind::Network, "/mnt/share", {}, "//server/share"}});
        return true;
    }();
    (void)tableSet;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto host = sys::hostPath(input)) {
        if (!host->startsWith('/'))
            std::abort();
        const QByteArray back = sys::drivePath(*host);
        if (sys::hostPath(back) != host && !host->contains('\\'))
            std::abort();
    }
    const QByteArray asHost = '/' + input;
    const QByteArray drive = sys::drivePath(asHost);
    if (drive.size() < 3 || drive[1] != ':' || drive[2] != '\\')
        std::abort();
    return 0;
}
