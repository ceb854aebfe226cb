// SPDX-License-Identifier: GPL-3.0-or-later
// The standard dialogs on Qt, with the platform's French captions and buttons.
#pragma once

#include "sys/dialogs.h"

class QWidget;

namespace sys::gui {

class QtDialogs : public Dialogs
{
public:
    // `parent` is the window the dialogs are modal to; `applicationTitle` is
    // the caption of failure boxes.
    QtDialogs(QWidget *parent, const QString &applicationTitle);

    Answer message(MessageKind kind, const QString &text, Buttons buttons) override;
    Answer messageWithDetails(MessageKind kind, const QString &text, Buttons buttons,
                              const MessageDetails &details) override;
    std::optional<QString> input(const QString &caption, const QString &prompt, const QString &text) override;

private:
    QWidget *m_parent;
    QString m_applicationTitle;
};

// The application's title: the program file's name without directory and
// extension, its first character unchanged and the rest in lower case.
QString applicationTitle(const QString &programPath);

} // namespace sys::gui
