// SPDX-License-Identifier: GPL-3.0-or-later
// Requests to a volume under the answer time limit: what a request answers
// or throws reaches the caller, and one that does not answer fails as not
// ready without holding up other drives or other kinds of request. A request
// held by the test on a gate stands in for a volume that does not answer.
#include "sys/errors.h"
#include "sys/volumerequest.h"

#include <QTest>

#include <atomic>
#include <future>
#include <memory>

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

// The text of the platform error that asking throws, or empty when it answers.
QString failureOf(const std::function<void()> &ask)
{
    try {
        ask();
    } catch (const sys::PlatformError &error) {
        return error.text();
    }
    return {};
}

const QString NotReady = QStringLiteral("Erreur E/S 21");

} // namespace

class TestVolumeRequest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void answersAndFailuresReachTheCaller();
    void requestThatDoesNotAnswerFailsAsNotReady();
    void stuckRequestHoldsUpOnlyItsKindOnItsDrive_data();
    void stuckRequestHoldsUpOnlyItsKindOnItsDrive();
};

void TestVolumeRequest::cleanup()
{
    sys::setAnswerTimeLimit(sys::DefaultAnswerTimeLimit);
}

void TestVolumeRequest::answersAndFailuresReachTheCaller()
{
    QCOMPARE(sys::askWithinTimeLimit<int>(VolumeRequest::ReadDates, 'T', [] { return 42; }), 42);
    QCOMPARE(failureOf([] {
                 sys::askWithinTimeLimit<void>(VolumeRequest::CheckFolder, 'T',
                                               [] { throw sys::ioError(sys::win32::PathNotFound); });
             }),
             QStringLiteral("Erreur E/S 3"));
    QVERIFY2(!sys::isWaiting(VolumeRequest::ReadDates, 'T') && !sys::isWaiting(VolumeRequest::CheckFolder, 'T'),
             "a request that answered leaves no mark that would fail the next one");
}

void TestVolumeRequest::requestThatDoesNotAnswerFailsAsNotReady()
{
    sys::setAnswerTimeLimit(std::chrono::milliseconds(50));
    Gate gate;
    QCOMPARE(failureOf([&] { sys::askWithinTimeLimit<int>(VolumeRequest::ReadDates, 'T', gate.request()); }), NotReady);
    QVERIFY(sys::isWaiting(VolumeRequest::ReadDates, 'T'));
    gate.open(); // the volume answers at last: the request left behind ends
    QTRY_VERIFY(!sys::isWaiting(VolumeRequest::ReadDates, 'T'));
    QCOMPARE(sys::askWithinTimeLimit<int>(VolumeRequest::ReadDates, 'T', [] { return 7; }), 7);
}

void TestVolumeRequest::stuckRequestHoldsUpOnlyItsKindOnItsDrive_data()
{
    QTest::addColumn<VolumeRequest>("kind");
    QTest::addColumn<char>("drive");
    QTest::addColumn<bool>("heldUp");
    QTest::newRow("same kind, same drive: fails at once") << VolumeRequest::ReadDates << 'T' << true;
    QTest::newRow("same kind, drive letter in lower case") << VolumeRequest::ReadDates << 't' << true;
    QTest::newRow("same kind, another drive") << VolumeRequest::ReadDates << 'U' << false;
    QTest::newRow("another kind, same drive") << VolumeRequest::CheckFolder << 'T' << false;
}

// While a request on a dead volume is stuck, the next of its kind on that
// drive must not start another thread that would be stuck as well.
void TestVolumeRequest::stuckRequestHoldsUpOnlyItsKindOnItsDrive()
{
    QFETCH(VolumeRequest, kind);
    QFETCH(char, drive);
    QFETCH(bool, heldUp);
    sys::setAnswerTimeLimit(std::chrono::milliseconds(50));
    Gate gate;
    QCOMPARE(failureOf([&] { sys::askWithinTimeLimit<int>(VolumeRequest::ReadDates, 'T', gate.request()); }), NotReady);

    sys::setAnswerTimeLimit(sys::DefaultAnswerTimeLimit); // a request not held up has all the time it needs
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    const QString failure = failureOf([&] { sys::askWithinTimeLimit<void>(kind, drive, [ran] { *ran = true; }); });
    gate.open();
    QTRY_VERIFY(!sys::isWaiting(VolumeRequest::ReadDates, 'T'));
    QCOMPARE(ran->load(), !heldUp);
    QCOMPARE(failure, heldUp ? NotReady : QString());
}

QTEST_GUILESS_MAIN(TestVolumeRequest)
#include "tst_volumerequest.moc"
