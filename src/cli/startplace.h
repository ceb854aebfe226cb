// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window opens when the command line names a place: a folder
// ("folvik ~/Documents", a file manager's "Open With") shows that folder, and
// a file shows its folder with the file selected. The operand is looked at
// through the volume boundary, since a folder on a silent volume would hold
// the caller for as long as the volume stays silent; a place the window
// could not show is refused here, in one line, before the window opens.
#pragma once

#include "sys/drives.h"

#include "sys/volumerequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

namespace cli {

struct StartPlace {
    QByteArray folder; // a drive path; empty: the window starts where the program was started
    QByteArray file; // a name in `folder` to select; empty: none
};

struct StartRefusal {
    QString message; // one line, without the program's name
};

// The place the operands name (none: an empty StartPlace), or why the window
// cannot show it; its volume is asked through `boundary`.
std::variant<StartPlace, StartRefusal> startPlaceOf(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                                    const QList<QByteArray> &operands);

} // namespace cli
