// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/startmode.h"

#include "cli/operandpaths.h"
#include "cli/qtoptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {

std::variant<WindowStart, PromptStart> startOf(int argc, char *argv[])
{
    WindowStart window;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (optionsEnded || argument == "-" || !argument.startsWith('-')) {
            window.operands.append(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (const QtOption *option = qtOptionOf(argument)) {
            window.qtArguments.append(argument);
            // A value that is missing is Qt's to report, as it does for any Qt program.
            if (option->value == QtValue::Required && !carriesValue(argument) && i + 1 < argc)
                window.qtArguments.append(argv[++i]);
        } else {
            return PromptStart{}; // the program's own option, or an unknown one
        }
    }
    return window;
}

std::optional<QString> enterStartFolder(const QList<QByteArray> &operands)
{
    if (operands.isEmpty())
        return std::nullopt;
    if (operands.size() > 1)
        return QStringLiteral("the window opens one folder, not %1 (see --help).").arg(operands.size());
    const QByteArray &folder = operands.first();
    const QString shown = QString::fromLocal8Bit(folder);
    if (folder.isEmpty())
        return QStringLiteral("an empty name is no folder to open.");
    // A drive path is read as the command line reads one: "/" separates, and
    // names may be typed as the window shows them.
    const auto named = isDrivePath(folder) ? hostPathOfTypedDrivePath(folder) : folder;
    if (const auto *refusal = std::get_if<Refusal>(&named))
        return refusal->message;
    const QByteArray *host = std::get_if<QByteArray>(&named);
    struct stat status = {};
    if (stat(host->constData(), &status) != 0 || (S_ISDIR(status.st_mode) && chdir(host->constData()) != 0))
        return QStringLiteral("%1: %2.").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1: not a folder; the window opens folders (--dates reads files).").arg(shown);
    return std::nullopt;
}

} // namespace cli
