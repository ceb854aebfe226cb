// SPDX-License-Identifier: GPL-3.0-or-later
// The small pictures of the browsing controls: folders, files, links, drive kinds.
#pragma once

#include "sys/drives.h"

#include <QIcon>

namespace widgets::glyphs {

QIcon openFolder();
QIcon currentFolder();
QIcon closedFolder();
// A folder, or a file, reached through a symbolic link.
QIcon linkedFolder();
QIcon fileLink();
QIcon file();
QIcon executableFile();
QIcon drive(sys::DriveKind kind);

} // namespace widgets::glyphs
