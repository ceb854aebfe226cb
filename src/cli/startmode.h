// SPDX-License-Identifier: GPL-3.0-or-later
// Which face a command line asks for: the window (no arguments, Qt's own
// options, a folder to start in) or an action at the prompt (any of the
// program's own options, and any option nobody knows, so that a typing
// mistake gets an error rather than a window).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

namespace cli {

struct WindowStart {
    QList<QByteArray> qtArguments; // the Qt options with their values, in their order
    QList<QByteArray> operands; // the folder to start in (more than one is a mistake)
};
struct PromptStart {
};

std::variant<WindowStart, PromptStart> startOf(int argc, char *argv[]);

} // namespace cli
