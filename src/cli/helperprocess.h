// SPDX-License-Identifier: GPL-3.0-or-later
// A question to the volumes asked in a helper process, so that the program
// never waits on a volume itself: resolving an operand (stat, realpath, the
// drive table, which drive holds it) and looking files up may stop in the
// kernel on a volume that does not answer, and a process with a thread held
// there cannot end (childprocess.h). The program waits for the answer while
// it watches Ctrl+C; on Ctrl+C it kills the helper, leaves it behind and
// returns at once.
//
// The helper sends one frame: the answer's length (8 bytes, little-endian)
// and the answer. The program takes the answer once the frame is whole,
// without waiting for the helper to end: a helper that gave up on a volume
// after its time limit still has a thread held there.
#pragma once

#include "sys/errors.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace cli {

// Ctrl+C came before the answer.
struct HelperInterrupted {
};

// The helper ended without an answer; the reason, in words.
struct HelperLost {
    QString reason;
};

using HelperAnswer = std::variant<QByteArray, HelperInterrupted, HelperLost>;

// Runs `question` in a helper process and returns what it answered. Call it
// while an InterruptCatcher lives. `question` runs in the child alone: it
// may start threads there, and it must not throw.
HelperAnswer askInHelperProcess(const std::function<QByteArray()> &question);

// Why the drive letters hold for this run only, if they do, as the helper's
// drive table found it (sys::lettersProblem): put in the helper's answer as
// its value (the helper's standard error goes nowhere), then read by the
// program, which says it on its own standard error
// (sys::sayLettersAreForThisRun).
void putLettersNotice(QDataStream &answer, const std::optional<sys::Failure> &problem);
void sayLettersNotice(QDataStream &answer);

} // namespace cli
