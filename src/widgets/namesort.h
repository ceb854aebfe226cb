// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting names as the lists show them: alphabetical without regard to case
// in the user's locale, exact byte order deciding between names that compare equal.
#pragma once

#include "widgets/namelist.h"

namespace widgets {

void sortNamesWithoutCase(NameList &names);

} // namespace widgets
