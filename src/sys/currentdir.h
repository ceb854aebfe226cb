// SPDX-License-Identifier: GPL-3.0-or-later
// The process's current directory, seen as a drive path.
#pragma once

#include <QByteArray>

#include <chrono>

namespace sys {

// The current directory on the drive whose volume holds it (C: when none does).
QByteArray currentDirectory();
// Makes a drive path the current directory; throws the platform's
// input-output error when it cannot be entered.
void setCurrentDirectory(const QByteArray &drivePath);
// Throws the platform's input-output error unless the directory at a drive
// path can be listed. A volume that does not answer within the time limit
// (a network server gone) fails as not ready (NotAnsweringError) instead of
// holding the caller for good.
void checkDirectoryListable(const QByteArray &drivePath);

// How long checkDirectoryListable waits for a volume to answer: long enough
// for a disk to spin up or a slow link to answer, short enough that a server
// that is gone does not look like a frozen window. Tests shorten it.
inline constexpr std::chrono::milliseconds DefaultAnswerTimeLimit{10000};
void setAnswerTimeLimit(std::chrono::milliseconds limit);

} // namespace sys
