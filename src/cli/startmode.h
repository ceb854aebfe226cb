// SPDX-License-Identifier: GPL-3.0-or-later
// Which face a command line asks for: the window (no arguments, Qt's own
// options, a folder to start in) or an action at the prompt (any of the
// program's own options, and any option nobody knows, so that a typing
// mistake gets an error rather than a window).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace cli {

struct WindowStart {
    QList<QByteArray> qtArguments; // the Qt options with their values, in their order
    QList<QByteArray> operands; // the folder to start in (more than one is a mistake)
};
struct PromptStart {
};

std::variant<WindowStart, PromptStart> startOf(int argc, char *argv[]);

// Makes the folder operand (a host path or a drive path) the current
// folder, so that the window starts in it as if started there; or says in
// one line why it cannot. No operand leaves the current folder as it is.
std::optional<QString> enterStartFolder(const QList<QByteArray> &operands);

} // namespace cli
