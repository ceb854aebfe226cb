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

std::atomic<std::chrono::milliseconds::rep> answerTimeLimitMs{DefaultAnswerTimeLimit.count()};
std::atomic<int> awaitingAnswer{0};

using Mark = std::pair<VolumeRequest, char>;

// The requests that have not ended, by kind and drive. Helper threads left
// behind may end after the program has begun to exit: the marks are made
// once and never destroyed, so that they never touch a destroyed object.
struct Marks {
    std::mutex mutex;
    std::set<Mark> waiting;
};

Marks &marks()
{
    static Marks *const table = new Marks; // never destroyed, see above
    return *table;
}

Mark markOf(VolumeRequest kind, char drive)
{
    return {kind, upperDriveLetter(drive)};
}

} // namespace

std::chrono::milliseconds answerTimeLimit()
{
    return std::chrono::milliseconds(answerTimeLimitMs.load());
}

bool isWaiting(VolumeRequest kind, char drive)
{
    const std::lock_guard lock(marks().mutex);
    return marks().waiting.count(markOf(kind, drive)) != 0;
}

void markWaiting(VolumeRequest kind, char drive)
{
    const std::lock_guard lock(marks().mutex);
    marks().waiting.insert(markOf(kind, drive));
}

void clearWaiting(VolumeRequest kind, char drive)
{
    const std::lock_guard lock(marks().mutex);
    marks().waiting.erase(markOf(kind, drive));
}

std::exception_ptr notAnswering(char drive)
{
    try {
        detail::throwNotAnswering(drive);
    } catch (...) {
        return std::current_exception();
    }
}

int requestsAwaitingAnswer()
{
    return awaitingAnswer.load();
}

namespace detail {

void limitAnswerTime(std::chrono::milliseconds limit)
{
    answerTimeLimitMs.store(limit.count());
}

void claim(VolumeRequest kind, char drive)
{
    bool added = false;
    {
        const std::lock_guard lock(marks().mutex);
        added = marks().waiting.insert(markOf(kind, drive)).second;
    }
    if (!added)
        throwNotAnswering(drive); // the earlier request still waits on its volume
}

Release::~Release()
{
    const std::lock_guard lock(marks().mutex);
    marks().waiting.erase(markOf(m_kind, m_drive));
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
        ++awaitingAnswer;
        m_timeLimit.setSingleShot(true);
        QObject::connect(&m_timeLimit, &QTimer::timeout, this,
                         [this] { finish([this] { m_request->deliverFailure(notAnswering(m_request->drive())); }); });
        m_timeLimit.start(answerTimeLimit());
    }
    ~Courier() override
    {
        const std::lock_guard lock(m_request->m_mutex);
        m_request->m_courier = nullptr;
        if (!m_finished)
            --awaitingAnswer;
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
        if (m_finished)
            return;
        m_finished = true;
        --awaitingAnswer;
        m_timeLimit.stop();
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
    m_delivered = true;
    delivery();
}

} // namespace detail

} // namespace sys
