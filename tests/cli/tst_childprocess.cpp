// SPDX-License-Identifier: GPL-3.0-or-later
// A child's life never unwinds into the program's own frames that fork
// copied: whatever leaves it ends the child with SIGABRT, which the program
// reports as a crash, and nothing of the caller's code runs in the child.
#include "cli/childprocess.h"

#include <QDeadlineTimer>
#include <QTest>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <stdexcept>

namespace {

// How a child's life ends.
enum class Ending { Returns, ThrowsAFailure, ThrowsAnythingElse };

// Reads the program's end of the pipe until every writer is gone; none when
// the child has not ended by then (a child that went on with the test's own
// code never does).
std::optional<QByteArray> readAll(int fd, QDeadlineTimer deadline)
{
    QByteArray bytes;
    char buffer[256];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = poll(&readable, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void lifeThatThrowsEndsTheChildOnly_data();
    void lifeThatThrowsEndsTheChildOnly();
};

void TestChildProcess::lifeThatThrowsEndsTheChildOnly_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("signal"); // that ended the child; 0: it exited
    QTest::newRow("a life that returns ends with status 0") << Ending::Returns << 0;
    QTest::newRow("a failure thrown is a crash") << Ending::ThrowsAFailure << int(SIGABRT);
    QTest::newRow("a value thrown that is no exception class") << Ending::ThrowsAnythingElse << int(SIGABRT);
}

// What the child sent before it threw still reaches the program. Were the
// exception to unwind out of the child's life, the child would go on with
// this test's own frames: QTest would catch it there and run the rest of the
// tests in the child, which would then exit with a status, not SIGABRT.

void TestChildProcess::lifeThatThrowsEndsTheChildOnly()
{
    QFETCH(Ending, ending);
    QFETCH(int, signal);
    const QByteArray sent = "answer";
    const auto started = cli::startChild([ending, sent](int pipe, const sigset_t &) {
        prctl(PR_SET_DUMPABLE, 0); // a crash the test asks for leaves no core file
        std::signal(SIGABRT, SIG_DFL); // and runs no crash report of the test library's
        cli::sendAll(pipe, sent);
        if (ending == Ending::ThrowsAFailure)
            throw std::runtime_error("the child's work failed");
        if (ending == Ending::ThrowsAnythingElse)
            throw 42;
    });
    if (const auto *reason = std::get_if<QString>(&started))
        QFAIL(qPrintable(*reason));
    const cli::StartedChild child = std::get<cli::StartedChild>(started);
    const auto received = readAll(child.pipe, QDeadlineTimer(10000));
    ::close(child.pipe);
    if (!received)
        kill(child.pid, SIGKILL); // its own children go with it (PR_SET_PDEATHSIG)
    QVERIFY2(received, "the child did not end within 10 s");
    QCOMPARE(*received, sent);
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(child.pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    QCOMPARE(reaped, child.pid);
    if (signal == 0) {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        return;
    }
    QVERIFY2(WIFSIGNALED(status), qPrintable(cli::endOfChild(reaped, status)));
    QCOMPARE(WTERMSIG(status), signal);
    QVERIFY2(cli::endOfChild(reaped, status).startsWith(QStringLiteral("its process was killed by signal 6 ")),
             qPrintable(cli::endOfChild(reaped, status)));
}

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
