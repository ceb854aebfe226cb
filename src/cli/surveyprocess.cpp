// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/surveyprocess.h"

#include "cli/childprocess.h"
#include "cli/interrupt.h"
#include "cli/operandpaths.h"
#include "survey/surveyrun.h"

#include <QElapsedTimer>

#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>

namespace cli {

namespace {

// How often the survey's process reports its progress, and how long the
// program waits at most between two looks at Ctrl+C.
constexpr std::chrono::milliseconds WatchInterval{100};
// How long the program waits for the survey's process to answer a stop
// request before it kills it and leaves it behind.
constexpr std::chrono::milliseconds StopGrace{500};

// What the program reads from the pipe at a time.
constexpr qsizetype ReadSize = qsizetype(64) * 1024;

using Send = std::function<void(const SurveyMessage &)>;

// The survey's run (survey::SurveyRun): sends its estimate, its progress and
// its result.
void surveyAndSend(const sys::DriveTable &drives, survey::SurveyArgs args, const Send &send)
{
    if (args.drives.isEmpty())
        args.drives = drives.drives(); // read here, where a volume may hold the reading
    survey::SurveyRun run(args);
    bool estimateSent = false;
    const auto sendEstimate = [&] {
        if (const auto estimate = run.estimate(); estimate && !estimateSent) {
            send(SurveyEstimate{*estimate});
            estimateSent = true;
        }
    };
    for (bool ended = false; !ended;) {
        if (InterruptCatcher::interrupted().load())
            run.requestStop(); // a stop request that came before the walk stops it at its first entry
        ended = run.waitForEnd(WatchInterval);
        sendEstimate();
        if (const auto posted = run.takeProgress())
            send(SurveyProgress{posted->entries});
    }
    std::visit([&send](const auto &result) { send(result); }, run.result());
}

// The child's whole life: the survey, while it takes the program's SIGTERM
// as a stop request; then _exit, which runs nothing of the program's own
// teardown. Every ending it chooses is a frame: what fails around the walk
// (reading the drive table, starting the walk's thread, memory) is sent as
// the walk's own failures are, as its value. It sends none only when it
// cannot (childprocess.h: the pipe failed, or the program is gone), or when
// it crashed or was killed; the program then reports no result.
[[noreturn]] void beTheSurveyProcess(const sys::DriveTable &drives, survey::SurveyArgs args, int out,
                                     const sigset_t &signalMask)
{
    InterruptCatcher::catchInSurveyProcess(getppid());
    pthread_sigmask(SIG_SETMASK, &signalMask, nullptr); // a stop request that came already is caught now
    const Send send = [out](const SurveyMessage &message) { sendAll(out, frameOf(message)); };
    try {
        surveyAndSend(drives, std::move(args), send);
    } catch (...) {
        send(survey::SurveyFailure{sys::failureOf(std::current_exception())});
    }
    _exit(0);
}

// The program's side: reads the pipe, draws the progress, forwards Ctrl+C.
class SurveyWatch
{
public:
    SurveyWatch(pid_t child, int pipeFd, ProgressLine &progress)
        : m_child(child), m_fd(pipeFd), m_progress(progress) { }
    ~SurveyWatch() { ::close(m_fd); }
    SurveyWatch(const SurveyWatch &) = delete;
    SurveyWatch &operator=(const SurveyWatch &) = delete;

    SurveyProcessResult wait();

private:
    enum class Pipe { Open, Closed };

    void askToStopOnInterrupt();
    std::optional<std::chrono::milliseconds> nextWait() const;
    Pipe readAvailable();
    void take(const SurveyMessage &message);
    void drawFirstLine();
    SurveyProcessResult reap();
    SurveyProcessResult leave(SurveyProcessResult result);

    pid_t m_child;
    int m_fd;
    ProgressLine &m_progress;
    SurveyMessageReader m_reader;
    std::optional<SurveyProcessResult> m_sent; // the outcome or the failure, once it has come
    QElapsedTimer m_clock;
    std::optional<qint64> m_stopAskedAt; // on m_clock, in milliseconds
    bool m_drawn = false;
};

SurveyProcessResult SurveyWatch::wait()
{
    m_clock.start();
    for (;;) {
        askToStopOnInterrupt();
        const auto timeout = nextWait();
        if (!timeout)
            return leave(SurveyAbandoned{});
        pollfd watched{m_fd, POLLIN, 0};
        const int ready = poll(&watched, 1, int(timeout->count()));
        if (ready < 0 && errno != EINTR)
            return leave(
                SurveyLost{QStringLiteral("its pipe failed (%1)").arg(QString::fromLocal8Bit(strerror(errno)))});
        if (ready == 0)
            drawFirstLine(); // a volume too slow even for its estimate
        if (ready <= 0)
            continue; // Ctrl+C, or time for another look
        if (readAvailable() == Pipe::Closed)
            return reap();
        if (m_reader.isGarbled())
            return leave(SurveyLost{QStringLiteral("its process sent garbled data")});
    }
}

void SurveyWatch::askToStopOnInterrupt()
{
    if (m_stopAskedAt || !InterruptCatcher::interrupted().load())
        return;
    kill(m_child, SIGTERM);
    m_stopAskedAt = m_clock.elapsed();
}

// Until the next look: the watch interval, or what is left of the grace
// after a stop request; none once the grace is over.
std::optional<std::chrono::milliseconds> SurveyWatch::nextWait() const
{
    if (!m_stopAskedAt)
        return WatchInterval;
    const std::chrono::milliseconds left = StopGrace - std::chrono::milliseconds(m_clock.elapsed() - *m_stopAskedAt);
    if (left <= std::chrono::milliseconds::zero())
        return std::nullopt;
    return std::min(left, WatchInterval);
}

SurveyWatch::Pipe SurveyWatch::readAvailable()
{
    QByteArray bytes(ReadSize, Qt::Uninitialized);
    const ssize_t length = ::read(m_fd, bytes.data(), std::size_t(bytes.size()));
    if (length < 0 && errno == EINTR)
        return Pipe::Open;
    if (length <= 0)
        return Pipe::Closed;
    bytes.truncate(length);
    m_reader.add(bytes);
    while (const auto message = m_reader.next())
        take(*message);
    return Pipe::Open;
}

void SurveyWatch::take(const SurveyMessage &message)
{
    if (const auto *estimate = std::get_if<SurveyEstimate>(&message)) {
        m_progress.setEstimate(estimate->entries);
        drawFirstLine();
    } else if (const auto *progress = std::get_if<SurveyProgress>(&message)) {
        m_progress.show(progress->entries, double(m_clock.elapsed()) / 1000.0);
        m_drawn = true;
    } else if (const auto *outcome = std::get_if<survey::SurveyOutcome>(&message)) {
        m_sent = *outcome;
    } else {
        m_sent = std::get<survey::SurveyFailure>(message);
    }
}

// The line shows at once, before the walk's first report.
void SurveyWatch::drawFirstLine()
{
    if (m_drawn)
        return;
    m_progress.show(0, 0);
    m_drawn = true;
}

// The pipe closed: every thread of the survey's process is gone, so it is
// reaped at once. Its outcome counts only if it ended well after sending it,
// and a stopped walk only if the program asked it to stop: a stop request
// that someone else sent is no result, nor is it the user's Ctrl+C.
SurveyProcessResult SurveyWatch::reap()
{
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(m_child, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != m_child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !m_sent)
        return SurveyLost{endOfChild(reaped, status)};
    const auto *outcome = std::get_if<survey::SurveyOutcome>(&*m_sent);
    if (outcome && outcome->end == survey::SurveyEnd::Stopped && !m_stopAskedAt)
        return SurveyLost{QStringLiteral("its process was stopped by a signal the program did not send")};
    return *m_sent;
}

// Kills the survey's process and leaves it behind without waiting: a thread
// held by a volume that does not answer keeps even a killed process alive.
SurveyProcessResult SurveyWatch::leave(SurveyProcessResult result)
{
    kill(m_child, SIGKILL);
    return result;
}

} // namespace

SurveyProcessResult surveyInOwnProcess(const sys::DriveTable &drives, const survey::SurveyArgs &args,
                                       ProgressLine &progress)
{
    const auto started = startChild(
        [&drives, &args](int pipe, const sigset_t &signalMask) { beTheSurveyProcess(drives, args, pipe, signalMask); });
    if (const auto *failure = std::get_if<QString>(&started))
        return SurveyLost{*failure};
    const StartedChild child = std::get<StartedChild>(started);
    return SurveyWatch(child.pid, child.pipe, progress).wait();
}

} // namespace cli
