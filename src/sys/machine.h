// SPDX-License-Identifier: GPL-3.0-or-later
// What the program takes from the machine it runs on, as one value: the
// folders shown as drives beside the mounted volumes, the date formats of the
// user's locale, and how long a volume has to answer. The program is given
// it where it starts (app/program.h) and hands each part to what uses it, so
// that a test gives the window or the command line a machine of its own (a
// temporary folder as drive T:, pinned formats, a short time limit) rather
// than changing settings behind the code's back. thisMachine() builds the
// one the installed program runs on.
#pragma once

#include "sys/localeformats.h"
#include "sys/mountinfo.h"
#include "sys/volumerequest.h"

#include <QList>

#include <chrono>

namespace sys {

struct Machine {
    // Folders shown as drives, each under a letter no volume is given; the
    // installed program shows none.
    QList<Drive> shownFolders;
    // The formats of the dates shown (sys/localeformats.h).
    DateFormats formats;
    // How long a request waits for a volume to answer: the program's volume
    // boundary is made with it (sys/volumerequest.h).
    std::chrono::milliseconds answerTimeLimit = DefaultAnswerTimeLimit;
};

// The machine the installed program runs on: the mounted volumes alone, the
// formats of the system's locale, the default time limit.
Machine thisMachine();

} // namespace sys
