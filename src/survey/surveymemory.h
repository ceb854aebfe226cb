// SPDX-License-Identifier: GPL-3.0-or-later
// The entry count of the last survey of each volume, remembered between runs
// in a small state file of the user's ($XDG_STATE_HOME/folvik/surveys, by
// default ~/.local/state/folvik/surveys), so that the next survey of the same
// volume can show an honest share of its walk. The volume's used inodes are
// no such basis: on a system drive most of them live in the hidden trees the
// walk leaves out. Without a count remembered, no share is shown at all.
//
// A volume is known by its drive letter, its mount point and its file
// system; the file keeps the most recent MaxRememberedVolumes of them. It is
// written whole into a new file that then replaces the old one, so a reader
// never sees half of it; when two surveys end at once, the later one wins.
#pragma once

#include "sys/mountinfo.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace survey {

inline constexpr int MaxRememberedVolumes = 64;

// The state file: $XDG_STATE_HOME/folvik/surveys, or ~/.local/state/folvik/surveys.
QByteArray surveyMemoryPath();

// The entries the last finished survey of `drive` counted; none when no
// survey of it is remembered (or the file cannot be read).
std::optional<std::uint64_t> rememberedEntries(const sys::Drive &drive);

// Remembers the entries a finished survey of `drive` counted. A file that
// cannot be written is left as it was: the next survey only shows no share.
void rememberEntries(const sys::Drive &drive, std::int64_t entries);

} // namespace survey
