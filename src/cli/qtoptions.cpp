// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/qtoptions.h"

#include <algorithm>
#include <array>

namespace cli {

namespace {

// As Qt 6 reads them in QGuiApplication, QApplication and its X11 platform.
constexpr std::array Options{
    QtOption{"style", QtValue::Required, "STYLE", "The widget style (Fusion, Windows, ...)."},
    QtOption{"stylesheet", QtValue::Required, "FILE", "A style sheet for the window."},
    QtOption{"platform", QtValue::Required, "NAME", "The platform plugin (xcb, wayland, offscreen, ...)."},
    QtOption{"platformpluginpath", QtValue::Required, "PATH", "Where to look for platform plugins."},
    QtOption{"platformtheme", QtValue::Required, "NAME", "The platform theme."},
    QtOption{"plugin", QtValue::Required, "NAME", "An extra plugin to load (input devices)."},
    QtOption{"qwindowgeometry", QtValue::Required, "GEOMETRY", "The window's size and place (640x480+0+0)."},
    QtOption{"geometry", QtValue::Required, "GEOMETRY", "The same as -qwindowgeometry (X11)."},
    QtOption{"qwindowtitle", QtValue::Required, "TITLE", "The window's title."},
    QtOption{"title", QtValue::Required, "TITLE", "The same as -qwindowtitle (X11)."},
    QtOption{"qwindowicon", QtValue::Required, "FILE", "The window's icon."},
    QtOption{"icon", QtValue::Required, "FILE", "The same as -qwindowicon (X11)."},
    QtOption{"display", QtValue::Required, "DISPLAY", "The X11 display to open the window on."},
    QtOption{"name", QtValue::Required, "NAME", "The X11 instance name of the window."},
    QtOption{"visual", QtValue::Required, "ID", "The X11 visual."},
    QtOption{"session", QtValue::Required, "ID", "The session to restore."},
    QtOption{"reverse", QtValue::None, nullptr, "Lay the window out from right to left."},
    QtOption{"widgetcount", QtValue::None, nullptr, "Print the number of widgets left at the end."},
    QtOption{"testability", QtValue::None, nullptr, "Load the testability plugin."},
    QtOption{"sync", QtValue::None, nullptr, "Talk to the X11 server synchronously."},
    QtOption{"nograb", QtValue::None, nullptr, "Never grab the mouse or keyboard."},
    QtOption{"dograb", QtValue::None, nullptr, "Grab the mouse and keyboard even in a debugger."},
};

// The option's name as typed: one or two dashes, then the name, up to any "=".
QByteArray nameOf(const QByteArray &argument)
{
    // An operand without a dash yields an empty name, which equals no name in the table, so the
    // lookup in qtOptionOf fails without a check of its own.
    if (!argument.startsWith('-'))
        return {};
    // At most two dashes are dropped: "--style=Fusion" becomes "style=Fusion", while "---style"
    // keeps one dash and matches no option.
    const QByteArray withoutDashes = argument.mid(argument.startsWith("--") ? 2 : 1);
    const qsizetype equals = withoutDashes.indexOf('=');
    // The cut is at the first "=", so a value may hold more of them: "-title=a=b" still gives
    // "title".
    return equals < 0 ? withoutDashes : withoutDashes.left(equals);
}

} // namespace

// The span looks into the constant table, so it stays valid for the whole run and the caller has
// nothing to free.
std::span<const QtOption> qtOptions()
{
    return Options;
}

const QtOption *qtOptionOf(const QByteArray &argument)
{
    const QByteArray name = nameOf(argument);
    // The whole name must match, case included: neither "-Style" nor a shortened "-styl" is found.
    const auto *found =
        std::find_if(Options.begin(), Options.end(), [&name](const QtOption &option) { return name == option.name; });
    // The end test comes first because `found` may not be read when nothing matched. A flag given
    // a value, such as "-reverse=1", counts as no Qt option. A missing value is accepted here,
    // since only the caller sees the next argument.
    if (found == Options.end() || (carriesValue(argument) && found->value == QtValue::None))
        return nullptr;
    return &*found;
}

bool carriesValue(const QByteArray &argument)
{
    // An empty value counts too: "-style=" carries one, so startOf does not take the next argument
    // for it.
    return argument.startsWith('-') && argument.contains('=');
}

QString qtOptionsHelp()
{
    QString help = QStringLiteral("Qt options (with them, or alone, the window opens):\n");
    for (const QtOption &option : Options) {
        QString synopsis = QLatin1String("-") + QLatin1String(option.name);
        // Flags have no value name, and a null pointer must not reach the text.
        if (option.valueName)
            synopsis += u' ' + QLatin1String(option.valueName);
        // The negative width pads the synopsis on the right to 26 characters, which lines the
        // descriptions up. The longest, "-qwindowgeometry GEOMETRY", takes 25; one longer than 26
        // would push its description out of the column.
        help += QStringLiteral("  %1  %2\n").arg(synopsis, -26).arg(QLatin1String(option.description));
    }
    return help;
}

} // namespace cli
