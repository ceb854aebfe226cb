// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowstart.h"

#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace app {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> heldMessages;

constexpr int NoDisplayStatus = 2; // as for any other start the program refuses

bool displayVariableSet()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The line's reason, from the environment and from what Qt said before it gave up.
QString noDisplayReason(const QList<QString> &qtMessages)
{
    if (!displayVariableSet())
        return QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
    // Qt's first words are the most precise ("could not connect to display :9").
    for (const QString &message : qtMessages) {
        const QString firstLine = message.section(u'\n', 0, 0).trimmed();
        if (!firstLine.isEmpty())
            return firstLine.endsWith(u'.') ? firstLine.chopped(1) : firstLine;
    }
    return QStringLiteral("no platform plugin could start");
}

// Qt gives up on the platform with a fatal message, after which it aborts:
// the line is written and the program ends here, before that.
void holdOrEnd(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        heldMessages.append({type, QByteArray(context.category ? context.category : ""), text});
        return;
    }
    QList<QString> said;
    for (const HeldMessage &message : heldMessages)
        said.append(message.text);
    const QString line = QStringLiteral("folvik: cannot open the window: %1. The command line needs none: see "
                                        "folvik --help.\n")
                             .arg(noDisplayReason(said));
    std::fputs(line.toLocal8Bit().constData(), stderr);
    _exit(NoDisplayStatus);
}

} // namespace

bool displayIsNamed()
{
    return displayVariableSet() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QtArguments::QtArguments(const char *program, const QList<QByteArray> &options)
    : m_arguments(QList<QByteArray>{QByteArray(program)} + options)
{
    for (QByteArray &argument : m_arguments)
        m_pointers.push_back(argument.data());
    m_pointers.push_back(nullptr);
    m_count = int(m_arguments.size());
}

NoDisplayGuard::NoDisplayGuard()
{
    previousHandler = qInstallMessageHandler(holdOrEnd);
}

void NoDisplayGuard::release()
{
    if (std::exchange(m_released, true))
        return;
    qInstallMessageHandler(previousHandler);
    const QList<HeldMessage> held = std::exchange(heldMessages, {});
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (previousHandler)
            previousHandler(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
}

} // namespace app
