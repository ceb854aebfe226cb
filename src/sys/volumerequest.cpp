// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/volumerequest.h"

#include "sys/drivepath.h"

#include <QTimer>

#include <atomic>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace sys {

namespace {

// Tracks the requests that volumes have not answered yet and hands late answers back to the
// receiver's thread. BoundaryState keeps one mark per kind and drive, or kind and mount point, in
// sets behind one mutex, and a failed insert is what refuses a second request. For a request
// answered later, the helper thread runs it and sets m_hasEnded under the request's mutex, while
// the receiver's thread waits briefly for that flag and otherwise makes a Courier. As both sides
// take that mutex, an answer is either seen by the wait or posted to the Courier.
std::pair<VolumeRequest, char> markOf(VolumeRequest kind, char drive)
{
    return {kind, upperDriveLetter(drive)};
}

} // namespace

std::exception_ptr notAnswering(char drive)
{
    // Throwing and catching on the spot turns the error into an exception_ptr, so the choice
    // between a named drive and none stays in throwNotAnswering.
    try {
        detail::throwNotAnswering(drive);
    } catch (...) {
        return std::current_exception();
    }
}

namespace detail {

void BoundaryState::claim(VolumeRequest kind, char drive)
{
    bool added = false;
    {
        const std::lock_guard lock(m_mutex);
        // The insert tests and marks in one step under the lock, so two threads cannot both claim
        // the same kind and drive.
        added = m_waiting.insert(markOf(kind, drive)).second;
    }
    if (!added)
        throwNotAnswering(drive); // the earlier request still waits on its volume
}

void BoundaryState::mark(VolumeRequest kind, char drive)
{
    const std::lock_guard lock(m_mutex);
    // Unlike claim, this accepts a mark that is already there. Marks are not counted: one clear
    // removes it, however often it was set.
    m_waiting.insert(markOf(kind, drive));
}

void BoundaryState::clear(VolumeRequest kind, char drive)
{
    const std::lock_guard lock(m_mutex);
    m_waiting.erase(markOf(kind, drive));
}

bool BoundaryState::isWaiting(VolumeRequest kind, char drive)
{
    const std::lock_guard lock(m_mutex);
    return m_waiting.count(markOf(kind, drive)) != 0;
}

bool BoundaryState::claimProbe(VolumeProbe kind, const QByteArray &mountPoint)
{
    const std::lock_guard lock(m_mutex);
    return m_probing.insert({kind, mountPoint}).second;
}

void BoundaryState::clearProbe(VolumeProbe kind, const QByteArray &mountPoint)
{
    const std::lock_guard lock(m_mutex);
    m_probing.erase({kind, mountPoint});
}

void throwNotAnswering(char drive)
{
    if (drive == '\0')
        throw NotAnsweringError();
    throw NotAnsweringError(rootOfDrive(drive));
}

// Lives on the receiver's thread, as its child, while a request's answer is
// awaited: the helper posts the answer to it, and its timer fails the request
// once the time limit has passed. It goes with the receiver, and then nothing
// is delivered.
class LaterRequest::Courier : public QObject
{
public:
    Courier(std::shared_ptr<LaterRequest> request, QObject *receiver) : QObject(receiver), m_request(std::move(request))
    {
        ++m_request->m_state->awaitingAnswer;
        m_timeLimit.setSingleShot(true);
        QObject::connect(&m_timeLimit, &QTimer::timeout, this,
                         [this] { finish([this] { m_request->deliverFailure(notAnswering(m_request->drive())); }); });
        m_timeLimit.start(m_request->m_state->limit());
    }
    ~Courier() override
    {
        // The lock keeps the helper from posting to a Courier that is being destroyed: it either
        // posts before, and Qt drops the call with its receiver, or finds m_courier null.
        const std::lock_guard lock(m_request->m_mutex);
        m_request->m_courier = nullptr;
        if (!m_finished)
            --m_request->m_state->awaitingAnswer;
    }
    Courier(const Courier &) = delete;
    Courier &operator=(const Courier &) = delete;

    void deliverAnswer()
    {
        finish([this] { m_request->deliver(); });
    }

private:
    void finish(const std::function<void()> &delivery)
    {
        // The answer and the time limit may both arrive; whichever comes second stops here, so
        // awaitingAnswer goes down once.
        if (m_finished)
            return;
        m_finished = true;
        --m_request->m_state->awaitingAnswer;
        m_timeLimit.stop();
        // Scheduled before the delivery, so that the Courier goes even when the delivery throws.
        deleteLater();
        try {
            m_request->deliverOnce(delivery);
        } catch (const std::exception &error) {
            // Nothing may cross the event loop: the caller's guard should have caught it.
            qCritical("A volume request's answer failed: %s", error.what());
        }
    }

    std::shared_ptr<LaterRequest> m_request;
    QTimer m_timeLimit;
    bool m_finished = false;
};

void LaterRequest::runAndHandOver()
{
    run();
    {
        const std::lock_guard lock(m_mutex);
        m_hasEnded = true;
        if (m_courier) {
            auto *courier = static_cast<Courier *>(m_courier);
            QMetaObject::invokeMethod(
                courier, [courier] { courier->deliverAnswer(); }, Qt::QueuedConnection);
        }
    }
    m_ended.notify_all();
}

Answered LaterRequest::deliverAtOnceOrLater(QObject *receiver)
{
    {
        std::unique_lock lock(m_mutex);
        if (!m_ended.wait_for(lock, QuickAnswerWait, [this] { return m_hasEnded; })) {
            // Made with the lock still held: otherwise the helper could end between the failed
            // wait and this assignment, find no Courier, and its answer would reach nobody. The
            // full time limit starts here, after the quick wait.
            m_courier = new Courier(shared_from_this(), receiver);
            return Answered::Later;
        }
    }
    deliverOnce([this] { deliver(); });
    return Answered::AtOnce;
}

void LaterRequest::deliverOnce(const std::function<void()> &delivery)
{
    if (m_delivered)
        return;
    // Set before the call, so that a delivery that throws is not repeated.
    m_delivered = true;
    delivery();
}

} // namespace detail

} // namespace sys
