// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader hears of the drive selector. Qt's own interface for
// combo boxes gives, on this platform, the entry's text as the control's
// name, so that the selector was announced as "c: []": this one gives the
// selector's accessible name ("Drive") as its name and the entry as its
// value.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace widgets {

// The accessible interface of a DriveComboBox (a QAccessible factory).
QAccessibleInterface *driveComboBoxAccessible(const QString &className, QObject *object);

} // namespace widgets
