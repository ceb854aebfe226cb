// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line's child processes share: the survey's process
// (surveyprocess.h) and the helper that resolves operands (helperprocess.h).
// A child asks the volumes so that the program never does: a thread held by
// a volume that stopped answering keeps its whole process from ending, so
// only a process the program can leave behind may ask.
//
// Each child runs in a process group of its own: the terminal's Ctrl+C
// reaches the program alone, which stops its children itself; a signal that
// reaches a child is someone else's. A child is killed with the program
// (PR_SET_PDEATHSIG), gives its standard streams up for /dev/null and
// speaks to the program through one pipe only.
//
// fork() copies only the calling thread, so a child is started while the
// program has no other thread: QCoreApplication starts none on Linux, and
// the command line starts its threads only in its children.
#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <functional>
#include <variant>

#include <sys/types.h>

namespace cli {

// The only exit statuses a child chooses besides 0 (once it has sent its
// answer): the two endings where no answer can be sent at all, so no frame
// can say why. Everything else a child has to say, a failure included, is
// part of its answer. The program reports a child that ended without an
// answer as having given no result (exit status 3), whatever its status.
constexpr int ChildCannotSend = 120; // writing to the pipe failed: the program closed it, or the pipe broke
constexpr int ChildProgramGone = 121; // the program ended before the child started: no one reads

// A child started, and the program's end of its pipe.
struct StartedChild {
    pid_t pid = -1;
    int pipe = -1;
};

// The child's whole life, given its end of the pipe (its only descriptor
// but the standard streams, which lead to /dev/null) and the signal mask to
// set once it has set its handlers. It must end with _exit; an exception
// that leaves it ends the child with SIGABRT (a crash).
using ChildLife = std::function<void(int pipe, const sigset_t &signalMask)>;

// Starts a child in a process group of its own. SIGTERM (the program's stop
// request) is held back in the child until `life` sets the mask it is given.
// The reason, in words, when it cannot.
std::variant<StartedChild, QString> startChild(const ChildLife &life);

// Writes all of `bytes` to the pipe, or ends the child with ChildCannotSend.
void sendAll(int fd, const QByteArray &bytes);

// How a child ended, in words, for a child that sent no answer.
QString endOfChild(pid_t reaped, int status);

} // namespace cli
