// SPDX-License-Identifier: GPL-3.0-or-later
// Which entries of a folder are mount points, from the mount table: a listing
// that needs no time stamps then looks up only those directories (to mark
// them as system entries) instead of every directory of the folder.
#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace sys {

// The names, in the open directory `dirFd`, at which a volume is mounted;
// nothing when the mount table or the directory's path cannot be read.
std::optional<std::vector<QByteArray>> mountPointNamesIn(int dirFd);

} // namespace sys
