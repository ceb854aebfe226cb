// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting names as the lists show them: alphabetical without regard to case
// in the user's locale, exact byte order deciding between names that compare equal.
#pragma once

#include <QByteArray>
#include <QList>

namespace widgets {

void sortNamesWithoutCase(QList<QByteArray> &names);

} // namespace widgets
