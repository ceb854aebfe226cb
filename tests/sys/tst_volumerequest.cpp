// SPDX-License-Identifier: GPL-3.0-or-later
// Requests to a volume under the answer time limit: what a request answers
// or throws reaches the caller, and one that does not answer fails as not
// ready without holding up other drives, other kinds of request or another
// boundary. A request held by the test on a gate stands in for a volume that
// does not answer.
#include "sys/errortext.h"
#include "sys/volumeprobes.h"
#include "sys/volumerequest.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>

using sys::VolumeBoundary;
using sys::VolumeRequest;

namespace {

// A request that waits until the test opens the gate.
class Gate
{
public:
    std::function<int()> request() const
    {
        return [opened = m_opened] {
            opened.wait();
            return 0;
        };
    }
    void open() { m_open.set_value(); }

private:
    std::promise<void> m_open;
    std::shared_future<void> m_opened = m_open.get_future().share();
};

// The words of the platform error that asking throws, or empty when it answers.
QString failureOf(const std::function<void()> &ask)
{
    try {
        ask();
    } catch (const sys::PlatformError &error) {
        return sys::failureText(error);
    }
    return {};
}

const QString NotReady = QStringLiteral("Erreur E/S 21. Le lecteur T: ne répond pas.");

// A time limit that a request held on a gate passes at once.
constexpr std::chrono::milliseconds ShortLimit{50};

} // namespace

class TestVolumeRequest : public QObject
{
    Q_OBJECT

private slots:
    void answersAndFailuresReachTheCaller();
    void requestThatDoesNotAnswerFailsAsNotReady();
    void stuckRequestHoldsUpOnlyItsKindOnItsDrive_data();
    void stuckRequestHoldsUpOnlyItsKindOnItsDrive();
    void askLaterAnswersOnceThroughTheEventLoop_data();
    void askLaterAnswersOnceThroughTheEventLoop();
    void helperLeftBehindOutlivesItsBoundary();
    void stuckProbeIsNotMadeAgainThroughItsBoundary_data();
    void stuckProbeIsNotMadeAgainThroughItsBoundary();
};

void TestVolumeRequest::answersAndFailuresReachTheCaller()
{
    const VolumeBoundary boundary;
    QCOMPARE(boundary.askWithinTimeLimit<int>(VolumeRequest::ReadDates, 'T', [] { return 42; }), 42);
    QCOMPARE(failureOf([&] {
                 boundary.askWithinTimeLimit<void>(VolumeRequest::CheckFolder, 'T',
                                                   [] { throw sys::ioError(sys::win32::PathNotFound); });
             }),
             QStringLiteral("Erreur E/S 3."));
    QVERIFY2(!boundary.isWaiting(VolumeRequest::ReadDates, 'T') && !boundary.isWaiting(VolumeRequest::CheckFolder, 'T'),
             "a request that answered leaves no mark that would fail the next one");
}

void TestVolumeRequest::requestThatDoesNotAnswerFailsAsNotReady()
{
    const VolumeBoundary boundary(ShortLimit);
    Gate gate;
    QCOMPARE(failureOf([&] { boundary.askWithinTimeLimit<int>(VolumeRequest::ReadDates, 'T', gate.request()); }),
             NotReady);
    QVERIFY(boundary.isWaiting(VolumeRequest::ReadDates, 'T'));
    gate.open(); // the volume answers at last: the request left behind ends
    QTRY_VERIFY(!boundary.isWaiting(VolumeRequest::ReadDates, 'T'));
    QCOMPARE(boundary.askWithinTimeLimit<int>(VolumeRequest::ReadDates, 'T', [] { return 7; }), 7);
}

void TestVolumeRequest::stuckRequestHoldsUpOnlyItsKindOnItsDrive_data()
{
    QTest::addColumn<VolumeRequest>("kind");
    QTest::addColumn<char>("drive");
    QTest::addColumn<QString>("through"); // the stuck request's boundary, "a copy" of it, or "another"
    QTest::addColumn<bool>("heldUp");
    QTest::newRow("same kind, same drive: fails at once") << VolumeRequest::ReadDates << 'T' << "it" << true;
    QTest::newRow("same kind, drive letter in lower case") << VolumeRequest::ReadDates << 't' << "it" << true;
    QTest::newRow("same kind, another drive") << VolumeRequest::ReadDates << 'U' << "it" << false;
    QTest::newRow("another kind, same drive") << VolumeRequest::CheckFolder << 'T' << "it" << false;
    QTest::newRow("a copy of the boundary shares its marks") << VolumeRequest::ReadDates << 'T' << "a copy" << true;
    QTest::newRow("another boundary knows nothing of it") << VolumeRequest::ReadDates << 'T' << "another" << false;
}

// While a request on a dead volume is stuck, the next of its kind on that
// drive must not start another thread that would be stuck as well.
void TestVolumeRequest::stuckRequestHoldsUpOnlyItsKindOnItsDrive()
{
    QFETCH(VolumeRequest, kind);
    QFETCH(char, drive);
    QFETCH(QString, through);
    QFETCH(bool, heldUp);
    const VolumeBoundary boundary;
    Gate gate;
    QCOMPARE(
        failureOf([&] { boundary.askWithinTimeLimit<int>(VolumeRequest::ReadDates, 'T', ShortLimit, gate.request()); }),
        NotReady);

    // A request not held up has all the time it needs.
    const VolumeBoundary next = through == "another" ? VolumeBoundary() : boundary;
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    const QString failure = failureOf([&] { next.askWithinTimeLimit<void>(kind, drive, [ran] { *ran = true; }); });
    gate.open();
    QTRY_VERIFY(!boundary.isWaiting(VolumeRequest::ReadDates, 'T'));
    QCOMPARE(ran->load(), !heldUp);
    QCOMPARE(failure, heldUp ? NotReady : QString());
}

void TestVolumeRequest::askLaterAnswersOnceThroughTheEventLoop_data()
{
    QTest::addColumn<QString>("volume");
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<QString>("answer"); // "7", a failure's text, or empty: never answered
    QTest::newRow("answers at once: before askLater returns") << "quick" << true << "7";
    QTest::newRow("answers after the quick wait: through the event loop") << "slow" << false << "7";
    QTest::newRow("fails: the failure is the answer") << "fails" << true << "Erreur E/S 3.";
    QTest::newRow("never answers: not ready at the time limit") << "silent" << false << NotReady;
    QTest::newRow("receiver gone first: nothing is called") << "receiver gone" << false << "";
}

// The window's way of asking: it never waits on the volume longer than the
// quick wait, and gets exactly one answer, on its own thread.
void TestVolumeRequest::askLaterAnswersOnceThroughTheEventLoop()
{
    QFETCH(QString, volume);
    QFETCH(bool, atOnce);
    QFETCH(QString, answer);
    const VolumeBoundary boundary(std::chrono::milliseconds(300));
    Gate gate;
    const auto ask = [&]() -> std::function<int()> {
        if (volume == "quick")
            return [] { return 7; };
        if (volume == "slow")
            return [] {
                std::this_thread::sleep_for(3 * sys::QuickAnswerWait);
                return 7;
            };
        if (volume == "fails")
            return []() -> int { throw sys::ioError(sys::win32::PathNotFound); };
        return gate.request();
    }();
    auto receiver = std::make_unique<QObject>();
    QStringList answers;
    const QThread *const mainThread = QThread::currentThread();
    bool onReceiversThread = true;
    const sys::Answered when =
        boundary.askLater<int>(VolumeRequest::ReadDates, 'T', receiver.get(), ask, [&](const sys::Reply<int> &reply) {
            onReceiversThread = onReceiversThread && QThread::currentThread() == mainThread;
            answers << failureOf([&] { answers << QString::number(reply.get()); });
        });
    QCOMPARE(when == sys::Answered::AtOnce, atOnce);
    QCOMPARE(boundary.requestsAwaitingAnswer(), atOnce ? 0 : 1);
    if (volume == "receiver gone")
        receiver.reset();
    QTest::qWait(600); // past the time limit: a second answer would have come by now
    gate.open();
    QTRY_VERIFY(!boundary.isWaiting(VolumeRequest::ReadDates, 'T'));
    answers.removeAll(QString()); // failureOf's empty text for an answer
    QCOMPARE(answers, answer.isEmpty() ? QStringList() : QStringList{answer});
    QVERIFY(onReceiversThread);
    QCOMPARE(boundary.requestsAwaitingAnswer(), 0);
}

// A helper stuck on a silent volume may end after every copy of its boundary
// is gone (a window closed, a test ended): it then clears its mark in the
// state it keeps alive, never in freed memory (the sanitizer build sees it).
void TestVolumeRequest::helperLeftBehindOutlivesItsBoundary()
{
    Gate gate;
    const auto heldByTheHelper = std::make_shared<int>(0);
    std::optional<VolumeBoundary> boundary(std::in_place, ShortLimit);
    QCOMPARE(failureOf([&] {
                 boundary->askWithinTimeLimit<int>(VolumeRequest::ReadDates, 'T',
                                                   [ask = gate.request(), heldByTheHelper] { return ask(); });
             }),
             NotReady);
    boundary.reset();
    gate.open();
    QTRY_COMPARE(heldByTheHelper.use_count(), 1L); // the helper has ended and let go of what it held
}

void TestVolumeRequest::stuckProbeIsNotMadeAgainThroughItsBoundary_data()
{
    QTest::addColumn<QString>("through"); // the stuck probe's boundary, "a copy" of it, or "another"
    QTest::addColumn<bool>("madeAgain");
    QTest::newRow("the same boundary: fails at once") << "it" << false;
    QTest::newRow("a copy of it: fails at once") << "a copy" << false;
    QTest::newRow("another boundary: probed") << "another" << true;
}

// A mount storm over a silent volume reads the drive table again and again:
// each round must not leave one more helper thread stuck on that volume.
void TestVolumeRequest::stuckProbeIsNotMadeAgainThroughItsBoundary()
{
    QFETCH(QString, through);
    QFETCH(bool, madeAgain);
    const VolumeBoundary boundary;
    const QList<QByteArray> silent{"/media/silent"};
    Gate gate;
    const auto stuck = [ask = gate.request()](const QByteArray &) { return ask(); };
    QCOMPARE(sys::probeVolumes<int>(boundary, sys::VolumeProbe::Label, silent, stuck, ShortLimit),
             QList<std::optional<int>>{std::nullopt});

    const VolumeBoundary next = through == "another" ? VolumeBoundary() : boundary;
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    const auto answers = sys::probeVolumes<int>(
        next, sys::VolumeProbe::Label, silent,
        [ran](const QByteArray &) {
            *ran = true;
            return 5;
        },
        std::chrono::seconds(5));
    gate.open();
    QCOMPARE(ran->load(), madeAgain);
    QCOMPARE(answers.value(0), madeAgain ? std::optional(5) : std::nullopt);
    // Once the stuck probe has ended, its volume is probed again.
    const auto answersNow = [&] {
        return sys::probeVolumes<int>(
                   boundary, sys::VolumeProbe::Label, silent, [](const QByteArray &) { return 6; },
                   std::chrono::seconds(5))
            .value(0);
    };
    QTRY_COMPARE(answersNow(), std::optional(6));
}

QTEST_GUILESS_MAIN(TestVolumeRequest)
#include "tst_volumerequest.moc"
