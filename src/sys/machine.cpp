// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/machine.h"

#include <QLocale>

namespace sys {

Machine thisMachine()
{
    // The braces fill the members in declared order; change both together.
    return Machine{{}, formatsFromLocale(QLocale::system()), DefaultAnswerTimeLimit};
}

} // namespace sys
