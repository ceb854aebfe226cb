// SPDX-License-Identifier: GPL-3.0-or-later
// The walker's stat requests on their own, on a ring given to them: the
// kernel's where this process may use io_uring, and a scripted one that can
// fill its submission queue, hold its answers back and fail a submission.
// What must hold in every case: each answer reaches the request that asked
// it, no slot the kernel may still write into is handed out again, every
// descriptor handed over for closing is closed, and a ring that fails is
// left whole and never touched again.
#include "scan/scantree.h"
#include "scan/statbatch.h"
#include "scan/submissionring.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <vector>

using scan::detail::StatBatch;
using scan::detail::SubmissionRing;

namespace {

// What the scripted ring saw, kept apart from it so that the test reads it
// once the ring is the batch's (or abandoned).
struct RingLog {
    int submissions = 0;
    int reusedInFlight = 0; // requests whose answer buffer was still in flight
    bool usedAfterFailure = false;
    bool destroyed = false;
};

struct RingScript {
    unsigned queueEntries = 64;
    int failSubmission = -1; // this submission (from 0) fails, and the ring with it
    bool holdAnswers = false; // answers come only when the batch waits for one
};

// A ring that runs each request with the plain system call, as the kernel's
// workers would, when it answers.
class ScriptedRing : public SubmissionRing
{
public:
    ScriptedRing(RingScript script, std::shared_ptr<RingLog> log) : m_script(script), m_log(std::move(log))
    {
        m_prepared.reserve(m_script.queueEntries);
    }
    ~ScriptedRing() override { m_log->destroyed = true; }

    io_uring_sqe *entry() override
    {
        touched();
        if (m_prepared.size() == m_script.queueEntries)
            return nullptr;
        m_prepared.emplace_back();
        std::memset(&m_prepared.back(), 0, sizeof(io_uring_sqe));
        return &m_prepared.back();
    }

    unsigned unsubmitted() const override { return unsigned(m_prepared.size()); }

    int submit(bool wait) override
    {
        touched();
        if (m_log->submissions++ == m_script.failSubmission) {
            m_failed = true; // the kernel may have taken some: they are never answered
            return -EIO;
        }
        const int sent = int(m_prepared.size());
        for (const io_uring_sqe &sqe : m_prepared) {
            if (sqe.opcode == IORING_OP_STATX && !m_buffersInFlight.insert(sqe.off).second)
                ++m_log->reusedInFlight;
            m_inKernel.push_back(sqe);
        }
        m_prepared.clear();
        if (!m_script.holdAnswers || (wait && m_answers.empty()))
            answerAll();
        return sent;
    }

    void reap(const std::function<void(std::uint64_t, int)> &take) override
    {
        touched();
        for (const auto &[data, result] : m_answers)
            take(data, result);
        m_answers.clear();
    }

    unsigned answersReady() const override { return unsigned(m_answers.size()); }

private:
    void touched() const
    {
        if (m_failed)
            m_log->usedAfterFailure = true;
    }

    void answerAll()
    {
        bool cancelled = false;
        for (const io_uring_sqe &sqe : m_inKernel)
            cancelled = cancelled || sqe.opcode == IORING_OP_ASYNC_CANCEL;
        for (const io_uring_sqe &sqe : m_inKernel) {
            const bool cancel = cancelled && sqe.opcode == IORING_OP_STATX;
            m_answers.emplace_back(sqe.user_data, cancel ? -ECANCELED : run(sqe));
            m_buffersInFlight.erase(sqe.off);
        }
        m_inKernel.clear();
    }

    static int run(const io_uring_sqe &sqe)
    {
        const auto path = reinterpret_cast<const char *>(sqe.addr);
        int result = 0;
        switch (sqe.opcode) {
        case IORING_OP_STATX:
            result = statx(sqe.fd, path, int(sqe.statx_flags), sqe.len, reinterpret_cast<struct statx *>(sqe.off));
            break;
        case IORING_OP_CLOSE:
            result = close(sqe.fd);
            break;
        default:
            return 0;
        }
        return result < 0 ? -errno : result;
    }

    RingScript m_script;
    std::shared_ptr<RingLog> m_log;
    std::vector<io_uring_sqe> m_prepared; // never grows past its reserve: entries stay put
    std::deque<io_uring_sqe> m_inKernel;
    std::deque<std::pair<std::uint64_t, int>> m_answers;
    std::set<std::uint64_t> m_buffersInFlight;
    bool m_failed = false;
};

enum class RingKind { Kernel, Scripted };

enum class Scenario {
    ManyRequestsFewEntries, // more requests than the submission queue holds
    ClosingsAndCancelAmongRequests, // closings fill the queue, then a cancel goes
    VanishedEntry, // a name gone since the listing
    QueueDroppedInFlight, // a queue goes with its requests in flight; its slots serve again
    RingFailsMidWalk, // a submission fails with requests in flight
};

constexpr int Slots = 16;
const char *const Names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};

// The sizes tell the files apart: "a" holds 1 byte, "b" 2, ...
void makeFiles(const QByteArray &dir)
{
    for (int i = 0; i < 12; ++i) {
        const int fd = open((dir + '/' + Names[i]).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        const std::vector<char> bytes(std::size_t(i + 1), 'x');
        QVERIFY(fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
        close(fd);
    }
    QVERIFY(mkdir((dir + "/sub").constData(), 0755) == 0);
}

// Asks for `names` in `queue`, sends them, and takes every answer in turn:
// "name=size" for each, "name=none" for one that could not be looked up.
QByteArray askAndTake(StatBatch &batch, StatBatch::Queue &queue, int dirFd, const std::vector<const char *> &names)
{
    QByteArray seen;
    for (std::size_t tag = 0; tag < names.size(); ++tag) {
        if (!queue.ask(dirFd, names[tag], tag))
            seen += "not-asked ";
    }
    batch.send();
    while (queue.size() > 0) {
        const std::size_t tag = queue.frontTag();
        const struct statx *answer = queue.waitFront();
        seen += QByteArray(names[tag]) + '=' + (answer ? QByteArray::number(answer->stx_size) : "none") + ' ';
        queue.popFront();
    }
    return seen.trimmed();
}

bool isClosed(int fd)
{
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

} // namespace

class TestStatBatch : public QObject
{
    Q_OBJECT

private slots:
    void requestsAreAnsweredWhateverTheRingDoes_data();
    void requestsAreAnsweredWhateverTheRingDoes();
};

void TestStatBatch::requestsAreAnsweredWhateverTheRingDoes_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<RingKind>("kind");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray all12 = "a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8 i=9 j=10 k=11 l=12 free=16 reused=0";
    const QByteArray closings = "c=3 d=4 free=16 closed=5 reused=0";
    const QByteArray vanished = "a=1 gone=none b=2 free=16 reused=0";
    const QByteArray dropped = "free after drop=16 e=5 f=6 g=7 h=8 i=9 j=10 k=11 l=12 free=16 reused=0";
    for (const RingKind kind : {RingKind::Kernel, RingKind::Scripted}) {
        const QByteArray ring = kind == RingKind::Kernel ? "kernel ring: " : "scripted ring: ";
        QTest::newRow(ring + "more requests than the submission queue holds")
            << Scenario::ManyRequestsFewEntries << kind << all12;
        QTest::newRow(ring + "closings fill the queue, a cancel follows")
            << Scenario::ClosingsAndCancelAmongRequests << kind << closings;
        QTest::newRow(ring + "an entry gone since the listing") << Scenario::VanishedEntry << kind << vanished;
        QTest::newRow(ring + "a queue dropped with its requests in flight")
            << Scenario::QueueDroppedInFlight << kind << dropped;
    }
    // Last: a ring that fails turns io_uring off for the rest of the process.
    QTest::newRow("scripted ring: a submission fails with requests in flight")
        << Scenario::RingFailsMidWalk << RingKind::Scripted
        << QByteArray("open=0 a=none b=none c=none d=none free=0 closed plainly=1"
                      " batches allowed=0 used after failure=0 ring destroyed=0");
}

void TestStatBatch::requestsAreAnsweredWhateverTheRingDoes()
{
    QFETCH(Scenario, scenario);
    QFETCH(RingKind, kind);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QByteArray host = QFile::encodeName(dir.path());
    makeFiles(host);
    const int dirFd = open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(dirFd >= 0);

    RingScript script;
    script.queueEntries = 2; // every row fills it
    script.holdAnswers = scenario == Scenario::QueueDroppedInFlight || scenario == Scenario::RingFailsMidWalk;
    script.failSubmission = scenario == Scenario::RingFailsMidWalk ? 1 : -1;
    auto log = std::make_shared<RingLog>();
    std::unique_ptr<SubmissionRing> ring;
    if (kind == RingKind::Kernel) {
        ring = scan::detail::openKernelRing(script.queueEntries);
        if (!ring)
            QSKIP("the kernel refuses io_uring to this process (no io_uring, a policy or a seccomp filter)");
    } else {
        ring = std::make_unique<ScriptedRing>(script, log);
    }
    QByteArray seen;
    int closing[5] = {-1, -1, -1, -1, -1};
    {
        StatBatch batch(std::move(ring), Slots);
        QVERIFY(batch.isOpen());
        StatBatch::Queue queue = batch.queue();
        switch (scenario) {
        case Scenario::ManyRequestsFewEntries:
            seen = askAndTake(batch, queue, dirFd, {std::begin(Names), std::end(Names)});
            break;
        case Scenario::ClosingsAndCancelAmongRequests: {
            // The closings take entries of their own: with two entries, the
            // third closing, the requests and the cancel each find the queue
            // full.
            for (int &fd : closing) {
                fd = open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (&fd == &closing[3])
                    seen = askAndTake(batch, queue, dirFd, {"c", "d"});
                batch.closeLater(fd);
            }
            batch.cancelPending();
            break;
        }
        case Scenario::VanishedEntry:
            seen = askAndTake(batch, queue, dirFd, {"a", "gone", "b"});
            break;
        case Scenario::QueueDroppedInFlight: {
            {
                StatBatch::Queue first = batch.queue();
                for (std::size_t tag = 0; tag < 4; ++tag)
                    first.ask(dirFd, Names[tag], tag);
                batch.send(); // held in flight: the handle must wait for them as it goes
            }
            seen = "free after drop=" + QByteArray::number(batch.freeSlots()) + ' '
                + askAndTake(batch, queue, dirFd, {Names + 4, Names + 12});
            break;
        }
        case Scenario::RingFailsMidWalk: {
            for (std::size_t tag = 0; tag < 5; ++tag)
                queue.ask(dirFd, Names[tag], tag); // the second submission, on the queue's filling, fails
            batch.send();
            seen = "open=" + QByteArray::number(batch.isOpen()) + ' ';
            while (queue.size() > 0) {
                seen += QByteArray(Names[queue.frontTag()]) + '=' + (queue.waitFront() ? "answer " : "none ");
                queue.popFront();
            }
            const int fd = open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            batch.closeLater(fd);
            seen +=
                "free=" + QByteArray::number(batch.freeSlots()) + " closed plainly=" + QByteArray::number(isClosed(fd));
            break;
        }
        }
        if (scenario != Scenario::RingFailsMidWalk) {
            queue.drop();
            seen += " free=" + QByteArray::number(batch.freeSlots());
        }
    }
    if (scenario == Scenario::ClosingsAndCancelAmongRequests) // the batch's end waited for the closings
        seen += " closed=" + QByteArray::number(std::count_if(std::begin(closing), std::end(closing), isClosed));
    if (scenario == Scenario::RingFailsMidWalk)
        seen += " batches allowed=" + QByteArray::number(scan::batchedStatsAllowed()) + " used after failure="
            + QByteArray::number(log->usedAfterFailure) + " ring destroyed=" + QByteArray::number(log->destroyed);
    else
        seen += " reused=" + QByteArray::number(log->reusedInFlight);
    close(dirFd);
    QCOMPARE(seen, expected);
}

QTEST_GUILESS_MAIN(TestStatBatch)
#include "tst_statbatch.moc"
