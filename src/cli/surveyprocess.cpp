// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/surveyprocess.h"

#include "cli/interrupt.h"
#include "scan/surveycontrol.h"
#include "sys/drives.h"
#include "sys/errortext.h"
#include "sys/volumeusage.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>

namespace cli {

namespace {

// How often the survey's process reports its progress, and how long the
// program waits at most between two looks at Ctrl+C.
constexpr std::chrono::milliseconds WatchInterval{100};
// How long the program waits for the survey's process to answer a stop
// request before it kills it and leaves it behind.
constexpr std::chrono::milliseconds StopGrace{500};

// The survey's process: where it keeps the pipe, and its exit statuses when
// it cannot do its work (0 once it has sent its outcome).
constexpr int PipeInChild = 3;
constexpr int CannotSend = 120;
constexpr int ProgramGone = 121;

// What the program reads from the pipe at a time.
constexpr qsizetype ReadSize = qsizetype(64) * 1024;

using Send = std::function<void(const SurveyMessage &)>;

// Gives the survey's process /dev/null for its standard streams and closes
// every other descriptor but the pipe (moved to PipeInChild): a process left
// behind must not hold the caller's output open, since a shell's $(...) reads
// until every writer is gone.
int keepOnlyThePipe(int pipeFd)
{
    const int pipeCopy = fcntl(pipeFd, F_DUPFD, PipeInChild); // clear of 0 to 2, whatever was closed
    const int null = open("/dev/null", O_RDWR);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(null, stream);
    if (pipeCopy != PipeInChild)
        dup2(pipeCopy, PipeInChild);
    close_range(PipeInChild + 1, ~0U, 0);
    return PipeInChild;
}

void sendAll(int fd, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            _exit(CannotSend);
        next += written;
        left -= std::size_t(written);
    }
}

// Runs the survey on a worker thread; this thread forwards Ctrl+C (or the
// program's SIGTERM) as a stop request and sends the progress until the walk ends.
scan::SurveyOutcome surveyReporting(const scan::SurveyArgs &args, const Send &send)
{
    scan::SurveyControl control;
    const auto forwardInterrupt = [&control] {
        if (InterruptCatcher::interrupted().load())
            control.requestStop();
    };
    scan::SurveyArgs watched = args;
    watched.control = &control;
    forwardInterrupt(); // a Ctrl+C that came before the walk stops it at its first entry
    auto running = std::async(std::launch::async, [&watched] { return scan::runSurvey(watched); });
    while (running.wait_for(WatchInterval) != std::future_status::ready) {
        forwardInterrupt();
        if (const auto posted = control.takeProgress())
            send(SurveyProgress{posted->entries});
        control.requestProgress();
    }
    return running.get();
}

// The child's whole life: the estimate, the survey, its outcome (or what it
// threw), then _exit, which runs nothing of the program's own teardown.
[[noreturn]] void beTheSurveyProcess(const scan::SurveyArgs &args, int pipeFd, pid_t program,
                                     const sigset_t &signalMask)
{
    InterruptCatcher::catchInSurveyProcess();
    pthread_sigmask(SIG_SETMASK, &signalMask, nullptr); // a stop request that came already is caught now
    // Killed with the program, should the program itself be killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != program)
        _exit(ProgramGone);
    const int out = keepOnlyThePipe(pipeFd);
    const Send send = [out](const SurveyMessage &message) { sendAll(out, frameOf(message)); };
    try {
        // The share's estimate asks the volume too: here, where a wait costs the program nothing.
        const QByteArray hostRoot = sys::hostPath(args.drivePath).value_or(QByteArray());
        send(SurveyEstimate{sys::usedInodes(hostRoot).value_or(0)});
        send(surveyReporting(args, send));
    } catch (const sys::PlatformError &failure) {
        send(SurveyFailure{sys::failureText(failure)});
    } catch (const std::exception &failure) {
        send(SurveyFailure{QString::fromLocal8Bit(failure.what())});
    }
    _exit(0);
}

QString endOf(pid_t reaped, int status)
{
    if (reaped < 0)
        return QStringLiteral("its process could not be waited for (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
    if (WIFSIGNALED(status))
        return QStringLiteral("its process was killed by signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return QStringLiteral("its process failed with status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("its process sent none");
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

    SurveyResult wait();

private:
    enum class Pipe { Open, Closed };

    void askToStopOnInterrupt();
    std::optional<std::chrono::milliseconds> nextWait() const;
    Pipe readAvailable();
    void take(const SurveyMessage &message);
    void drawFirstLine();
    SurveyResult reap();
    SurveyResult leave(SurveyResult result);

    pid_t m_child;
    int m_fd;
    ProgressLine &m_progress;
    SurveyMessageReader m_reader;
    std::optional<SurveyResult> m_sent; // the outcome or the failure, once it has come
    QElapsedTimer m_clock;
    std::optional<qint64> m_stopAskedAt; // on m_clock, in milliseconds
    bool m_drawn = false;
};

SurveyResult SurveyWatch::wait()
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
    } else if (const auto *outcome = std::get_if<scan::SurveyOutcome>(&message)) {
        m_sent = *outcome;
    } else {
        m_sent = std::get<SurveyFailure>(message);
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
// reaped at once. Its outcome counts only if it ended well after sending it.
SurveyResult SurveyWatch::reap()
{
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(m_child, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == m_child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && m_sent)
        return *m_sent;
    return SurveyLost{endOf(reaped, status)};
}

// Kills the survey's process and leaves it behind without waiting: a thread
// held by a volume that does not answer keeps even a killed process alive.
SurveyResult SurveyWatch::leave(SurveyResult result)
{
    kill(m_child, SIGKILL);
    return result;
}

} // namespace

SurveyResult surveyInOwnProcess(const scan::SurveyArgs &args, ProgressLine &progress)
{
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return SurveyLost{
            QStringLiteral("its pipe could not be made (%1)").arg(QString::fromLocal8Bit(strerror(errno)))};
    // SIGTERM is held back until the child catches it: the program may ask
    // it to stop (SIGINT came already) before it has had time to listen.
    sigset_t terminate;
    sigset_t previousMask;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, &previousMask);
    const pid_t program = getpid();
    const pid_t child = fork();
    const int forkError = errno;
    if (child == 0) {
        ::close(ends[0]);
        beTheSurveyProcess(args, ends[1], program, previousMask);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return SurveyLost{
            QStringLiteral("its process could not be started (%1)").arg(QString::fromLocal8Bit(strerror(forkError)))};
    }
    ::close(ends[1]);
    return SurveyWatch(child, ends[0], progress).wait();
}

} // namespace cli
