// SPDX-License-Identifier: GPL-3.0-or-later
// The options that Qt's application object reads itself: the style, the
// platform, the window's geometry and title, ... They belong to the window, so
// a command line of Qt options alone opens the window with them, as every Qt
// program does; only the program's own options run an action at the prompt.
#pragma once

#include <QByteArray>
#include <QString>

#include <span>

namespace cli {

enum class QtValue { None, Required };

struct QtOption {
    const char *name; // without its dash: "style"
    QtValue value;
    const char *valueName; // as the help shows it, or nullptr
    const char *description;
};

// The options of Qt's application objects on this platform (X11, Wayland,
// and the platforms without a screen).
std::span<const QtOption> qtOptions();

// The Qt option an argument names, written as Qt accepts it: "-style",
// "--style" or, with its value, "-style=Fusion"; nullptr for any other.
const QtOption *qtOptionOf(const QByteArray &argument);

// Whether the argument carries its value after "=" ("-style=Fusion").
bool carriesValue(const QByteArray &argument);

// The Qt options as --help-all lists them, one per line.
QString qtOptionsHelp();

} // namespace cli
