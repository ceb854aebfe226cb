// SPDX-License-Identifier: GPL-3.0-or-later
// folvik --drives: every drive of the drive table, with its letter, kind,
// label, mount point, file system, size and free space. The sizes of all
// volumes are asked at once under one short time limit, so that a volume
// that does not answer costs that limit once, and shows as not answering.
// The whole reading (the mount table, the file of letters, every probe) is
// made in a helper process (helperprocess.h), so that Ctrl+C always ends
// the program at once, whatever volume holds the reading.
//
// --drives --brief: each drive's letter and mount point only, from the mount
// table and the remembered letters, no volume asked (for completion).
#pragma once

#include "cli/arguments.h"
#include "sys/drives.h"
#include "sys/mountinfo.h"
#include "sys/volumerequest.h"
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
// --brief: the letter, a tab and the mount point (as the program shows names), one drive a line.
QStringList drivesBrief(const QList<sys::Drive> &drives);

// Prints the machine's drives, read through the table's own boundary; returns the exit status.
int printDrives(const sys::DriveTable &drives, VerifyOutput output);

} // namespace cli
