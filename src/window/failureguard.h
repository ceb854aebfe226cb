// SPDX-License-Identifier: GPL-3.0-or-later
// The application-level failure handler: every event handler runs its body
// through runGuarded, so that no exception crosses a Qt frame, and the
// browsing controls hand the failures they catch to reportFailure. A failure
// is handed to the reporter (the window shows the stop box) and the program
// goes on. The words of a platform failure are made here, from its code,
// operation and file (sys/errortext.h).
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace window {

using FailureReporter = std::function<void(const QString &text)>;

// Installs the reporter (none: failures go to the log); returns the previous one.
FailureReporter setFailureReporter(FailureReporter reporter);

// Runs `body`; a failure is reported in words: a platform failure as
// sys::failureText words it, any other by its text followed by ".". Returns
// whether the body completed.
bool runGuarded(const std::function<void()> &body);

// Reports a failure caught elsewhere, the way runGuarded reports its own.
void reportFailure(const std::exception_ptr &failure);

} // namespace window
