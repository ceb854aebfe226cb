// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/machine.h"

#include "sys/drives.h"

#include <QLocale>

namespace sys {

namespace {

Machine &inUse()
{
    static Machine machine = thisMachine();
    return machine;
}

} // namespace

Machine thisMachine()
{
    return Machine{{}, formatsFromLocale(QLocale::system()), DefaultAnswerTimeLimit};
}

void runOn(const Machine &machine)
{
    inUse() = machine;
    detail::showFolders(machine.shownFolders);
}

const Machine &machineInUse()
{
    return inUse();
}

} // namespace sys
