// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/startmode.h"

#include "cli/qtoptions.h"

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

} // namespace cli
