// SPDX-License-Identifier: GPL-3.0-or-later
// folvik --drives: every drive of the drive table, with its letter, kind,
// label, mount point, file system, size and free space. The sizes of all
// volumes are asked at once under one short time limit, so that a volume
// that does not answer costs that limit once, and shows as not answering.
#pragma once

#include "cli/arguments.h"
#include "sys/mountinfo.h"
#include "sys/volumeusage.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace cli {

// How long all the volumes together may take to tell their size.
inline constexpr std::chrono::milliseconds DriveSizeTimeLimit{1000};

// A drive as --drives lists it: none for the size of a volume that did not answer.
struct ListedDrive {
    sys::Drive drive;
    std::optional<sys::VolumeSize> size;
};

// The drives of the table with their sizes, asked all at once.
QList<ListedDrive> listDrives(const QList<sys::Drive> &table, std::chrono::milliseconds limit = DriveSizeTimeLimit);

// The lines --drives prints: a header, then one aligned line per drive.
QStringList drivesTable(const QList<ListedDrive> &drives);
// One JSON object per drive, one a line.
QStringList drivesJson(const QList<ListedDrive> &drives);

// Prints the machine's drives; returns the exit status.
int printDrives(VerifyOutput output);

} // namespace cli
