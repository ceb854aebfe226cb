// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted dialogs: every question gets the next prepared answer, and every
// dialog shown is recorded so that tests can read its texts.
#pragma once

#include "sys/dialogs.h"

#include <QList>
#include <QQueue>

#include <functional>

namespace testsupport {

class FakeDialogs : public sys::Dialogs
{
public:
    struct Message {
        sys::MessageKind kind;
        QString text;
        sys::Buttons buttons;
        sys::MessageDetails details = {};
    };
    struct Input {
        QString caption;
        QString prompt;
        QString text;
    };

    QList<Message> messages;
    QList<Input> inputs;
    QQueue<sys::Answer> answers; // default: Ok
    QQueue<std::optional<QString>> inputAnswers; // default: cancelled
    // Runs while a dialog is open, before it is answered: what another program
    // does on the disk while the user reads the question.
    std::function<void()> whileOpen;

    sys::Answer message(sys::MessageKind kind, const QString &text, sys::Buttons buttons) override
    {
        messages.append({kind, text, buttons});
        if (whileOpen)
            whileOpen();
        return answers.isEmpty() ? sys::Answer::Ok : answers.dequeue();
    }

    sys::Answer messageWithDetails(sys::MessageKind kind, const QString &text, sys::Buttons buttons,
                                   const sys::MessageDetails &details) override
    {
        messages.append({kind, text, buttons, details});
        return answers.isEmpty() ? sys::Answer::Ok : answers.dequeue();
    }

    std::optional<QString> input(const QString &caption, const QString &prompt, const QString &text) override
    {
        inputs.append({caption, prompt, text});
        if (whileOpen)
            whileOpen();
        return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
    }
};

} // namespace testsupport
