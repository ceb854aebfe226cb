// SPDX-License-Identifier: GPL-3.0-or-later
// The standard dialogs, as an interface: the logic asks through it, the
// window passes the Qt dialogs and tests pass a scripted fake.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace sys {

// What a message box may show beyond its text: a "Show Details..." area
// with `text`, and a picture made when the box opens (the box owns it).
struct MessageDetails {
    QString text;
    std::function<QWidget *()> makePicture;
};

// Warning "Avertissement", error "Erreur", confirmation "Confirmation"; a
// failure box carries the application's title and a stop icon.
enum class MessageKind { Warning, Error, Confirmation, Failure };
enum class Buttons { Ok, OkCancel };
enum class Answer { Ok, Cancel };

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // A modal message box; returns the button pressed (Cancel when closed).
    virtual Answer message(MessageKind kind, const QString &text, Buttons buttons) = 0;
    // The same box with details; dialogs that cannot show them show the text alone.
    virtual Answer messageWithDetails(MessageKind kind, const QString &text, Buttons buttons,
                                      const MessageDetails & /*details*/)
    {
        return message(kind, text, buttons);
    }
    // A modal single-line input box holding at most 255 characters; none when cancelled.
    virtual std::optional<QString> input(const QString &caption, const QString &prompt, const QString &text) = 0;
};

} // namespace sys
