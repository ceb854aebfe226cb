// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read into a request: which action, how to print it, and
// its operands as the raw bytes the shell passed (file names need not be UTF-8).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

namespace cli {

enum class Action { Help, HelpAll, Version, Verify, Dates, Drives };
// How --verify prints (--dates: Line or Json; --drives: Line, Json or Brief).
enum class VerifyOutput { Line, Details, Json, Brief };

struct Request {
    Action action = Action::Help;
    VerifyOutput output = VerifyOutput::Line;
    QList<QByteArray> operands;
};

// What went wrong, in one line for standard error.
struct ArgumentError {
    QString message;
};

enum class HelpScope { ProgramOptions, WithQtOptions };

// The options' help text, as --help prints it (--help-all adds Qt's options).
QString helpText(HelpScope scope = HelpScope::ProgramOptions);

// What --version prints: the name, the version, the copyright and licence.
QString versionText();

// Reads the arguments of the running QCoreApplication; `argv` gives the
// operands' raw bytes.
std::variant<Request, ArgumentError> parseArguments(int argc, char *argv[]);

} // namespace cli
