// SPDX-License-Identifier: GPL-3.0-or-later
// The text shown for a name or path kept as bytes. Names are UTF-8 on these
// systems but not always valid; a byte that does not belong to a valid UTF-8
// sequence is shown as "\xE9", so that two names that differ only in such
// bytes never look the same. The bytes themselves stay what every command uses.
#pragma once

#include <QByteArray>
#include <QString>

namespace sys {

// The text to show for `bytes`: valid UTF-8 decoded, every other byte as "\xHH".
QString displayName(const QByteArray &bytes);

} // namespace sys
