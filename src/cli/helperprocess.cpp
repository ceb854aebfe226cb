// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/helperprocess.h"

#include "cli/childprocess.h"
#include "cli/interrupt.h"
#include "cli/lettersnotice.h"
#include "sys/drives.h"

#include <QtEndian>

#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

namespace cli {

namespace {

// How long the program waits at most between two looks at Ctrl+C (SIGINT
// also wakes the wait at once: poll is not restarted).
constexpr std::chrono::milliseconds WatchInterval{100};

// How long a helper that has answered is given to end before it is left behind.
constexpr std::chrono::milliseconds EndGrace{200};

constexpr qsizetype LengthSize = 8;

[[noreturn]] void beTheHelper(const std::function<QByteArray()> &question, int out, const sigset_t &signalMask)
{
    InterruptCatcher::restoreInterruptInChild();
    pthread_sigmask(SIG_SETMASK, &signalMask, nullptr); // SIGTERM ends it, by default
    const QByteArray answer = question();
    QByteArray frame(LengthSize, '\0');
    qToLittleEndian<quint64>(quint64(answer.size()), frame.data());
    sendAll(out, frame + answer);
    _exit(0);
}

// The answer, once the frame read so far holds it whole.
std::optional<QByteArray> wholeAnswer(const QByteArray &frame)
{
    if (frame.size() < LengthSize)
        return std::nullopt;
    const auto length = qsizetype(qFromLittleEndian<quint64>(frame.constData()));
    if (frame.size() - LengthSize < length)
        return std::nullopt;
    return frame.mid(LengthSize, length);
}

// The helper ended before its answer was whole: every thread of it is gone
// (its pipe closed), so it is reaped at once.
HelperLost lostHelper(pid_t helper)
{
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(helper, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    return HelperLost{endOfChild(reaped, status)};
}

// Leaves the helper behind: killed, reaped now if it has ended, otherwise
// never (a thread of it may be held by a volume).
void leave(pid_t helper)
{
    kill(helper, SIGKILL);
    int status = 0;
    waitpid(helper, &status, WNOHANG);
}

// The helper has answered and is ending: it is reaped once its pipe closes
// (every thread of it gone), unless that takes longer than a short grace,
// as it does when a thread of it is held by a volume: then it is left behind.
void reapAnswered(pid_t helper, int fd)
{
    pollfd watched{fd, POLLIN, 0};
    char rest = 0;
    if (poll(&watched, 1, int(EndGrace.count())) == 1 && ::read(fd, &rest, 1) == 0) {
        int status = 0;
        while (waitpid(helper, &status, 0) < 0 && errno == EINTR) { }
        return;
    }
    leave(helper);
}

HelperAnswer watch(pid_t helper, int fd)
{
    QByteArray frame;
    for (;;) {
        if (InterruptCatcher::interrupted().load()) {
            leave(helper);
            return HelperInterrupted{};
        }
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, int(WatchInterval.count()));
        if (ready < 0 && errno != EINTR) {
            leave(helper);
            return HelperLost{QStringLiteral("its pipe failed (%1)").arg(QString::fromLocal8Bit(strerror(errno)))};
        }
        if (ready <= 0)
            continue; // Ctrl+C, or time for another look
        char buffer[4096];
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return lostHelper(helper);
        frame.append(buffer, length);
        if (auto answer = wholeAnswer(frame)) {
            reapAnswered(helper, fd);
            return *std::move(answer);
        }
    }
}

} // namespace

HelperAnswer askInHelperProcess(const std::function<QByteArray()> &question)
{
    const auto started =
        startChild([&question](int pipe, const sigset_t &signalMask) { beTheHelper(question, pipe, signalMask); });
    if (const auto *failure = std::get_if<QString>(&started))
        return HelperLost{*failure};
    const StartedChild child = std::get<StartedChild>(started);
    HelperAnswer answer = watch(child.pid, child.pipe);
    ::close(child.pipe);
    return answer;
}

void putLettersNotice(QDataStream &answer, const std::optional<sys::Failure> &problem)
{
    answer << problem.has_value();
    if (problem)
        answer << *problem;
}

void sayLettersNotice(QDataStream &answer)
{
    bool held = false;
    answer >> held;
    if (!held)
        return;
    sys::Failure problem;
    answer >> problem;
    if (answer.status() == QDataStream::Ok)
        sayLettersAreForThisRun(problem);
}

} // namespace cli
