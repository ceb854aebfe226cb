// SPDX-License-Identifier: GPL-3.0-or-later
// How full a volume is, as far as a long walk needs to know it in advance.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace sys {

// The number of files and directories the volume holding `hostPath` keeps
// (its used inodes); none when the file system does not report a count
// (some report zero inodes, e.g. btrfs or network file systems).
std::optional<std::uint64_t> usedInodes(const QByteArray &hostPath);

} // namespace sys
