// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes of many volumes, each asked in a child process of its own, for
// a program that must end when it is done (the command line). A thread that
// asks a volume whose server has gone waits in the kernel, and not even
// SIGKILL frees it until the server answers: the whole process could not
// end. A child process that waits so is killed and left behind instead; it
// ends by itself when the volume answers, and the program ends at once.
#pragma once

#include "sys/volumeusage.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

namespace sys {

// The size of each volume (by mount point) that answered within `limit`,
// all asked at once; none for one that did not answer or could not be asked.
QList<std::optional<VolumeSize>> volumeSizesInChildProcesses(const QList<QByteArray> &mountPoints,
                                                             std::chrono::milliseconds limit);

} // namespace sys
