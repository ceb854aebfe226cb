// SPDX-License-Identifier: GPL-3.0-or-later
// Requests to a volume that may never answer, as a network volume whose
// server is gone or a FUSE volume whose daemon is stopped: the kernel holds
// such a request until the volume answers, which may be never. Each request
// crosses a VolumeBoundary: it runs on a helper thread, and its caller either
// waits for it at most the boundary's answer time limit (askWithinTimeLimit,
// for callers without an event loop) or goes on and is answered later
// through its event loop (askLater, for the window, which must never wait on
// a volume). A helper that gets no answer is left behind, not joined: it
// ends by itself if the volume answers later, and touches nothing but what
// it owns and the boundary's state, which it keeps alive.
//
// The program makes one boundary where it starts, from the machine's time
// limit (sys/machine.h), and hands it to every part that asks a volume; a
// test makes one of its own, with a short limit.
#pragma once

#include "sys/detached.h"
#include "sys/errors.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace sys {

// How long a request waits for a volume to answer: long enough for a disk to
// spin up or a slow link to answer, short enough that a server that is gone
// does not look like a frozen window. The machine the program runs on says
// (sys/machine.h); this is the installed program's.
inline constexpr std::chrono::milliseconds DefaultAnswerTimeLimit{10000};

// How long askLater waits for the answer before it goes on without it: a
// local disk answers well within it, so that on one the window shows the
// answer at once, and a volume that is slower never holds the window longer.
inline constexpr std::chrono::milliseconds QuickAnswerWait{30};

// The kinds of request. One request of each kind may be waiting on each
// drive at a time, across one boundary: while one is still stuck, the next
// of its kind on that drive fails at once as not ready, so that clicks on a
// dead volume do not pile up helper threads, and the other drives are not
// held up by it.
enum class VolumeRequest {
    ListFolder,
    ReadDates,
    CheckFolder,
    ChangeFile,
    VolumeUsage,
    FollowLinks,
    DriveHint,
    LetterState, // the file of remembered drive letters, in the home folder
    DriveTable, // the drive table read again for the window
    WatchFolder, // a watch added to a shown folder
    DroppedPlace, // a folder or file dropped on the window, looked at before it is shown
};

// What the drive table probes on many volumes at once (sys/volumeprobes.h);
// one probe of each kind may wait on a mount point at a time.
enum class VolumeProbe { IsDirectory, Label, Size };

// An answer from a volume, or the failure that stands in its place.
template<typename Answer>
class Reply
{
public:
    static Reply answered(Answer answer) { return Reply(std::move(answer), nullptr); }
    static Reply failed(std::exception_ptr failure) { return Reply(std::nullopt, std::move(failure)); }
    bool isAnswer() const { return !m_failure; }
    std::exception_ptr failure() const { return m_failure; }
    // The answer; rethrows the failure.
    const Answer &get() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
        return *m_answer;
    }

private:
    Reply(std::optional<Answer> answer, std::exception_ptr failure)
        : m_answer(std::move(answer)), m_failure(std::move(failure))
    {
    }
    std::optional<Answer> m_answer;
    std::exception_ptr m_failure;
};

// A request with no answer but whether it succeeded.
struct Done {
};

// Whether askLater answered before it returned.
enum class Answered { AtOnce, Later };

// The failure of a volume that did not answer within the time limit
// (NotAnsweringError), of the drive with letter `drive` when it is given.
std::exception_ptr notAnswering(char drive = '\0');

namespace detail {

// What every copy of one boundary shares: its time limit, the requests that
// have not ended (by kind and drive) and how many askLater requests await
// their answer. A helper thread holds it for as long as it runs, so that one
// left behind on a silent volume never touches a destroyed object.
class BoundaryState
{
public:
    explicit BoundaryState(std::chrono::milliseconds limit) : m_limit(limit) { }
    std::chrono::milliseconds limit() const { return m_limit; }
    // Marks the kind as waiting on the drive; throws NotAnsweringError when it already is.
    void claim(VolumeRequest kind, char drive);
    void mark(VolumeRequest kind, char drive);
    void clear(VolumeRequest kind, char drive);
    bool isWaiting(VolumeRequest kind, char drive);
    // The same for the probes, by mount point; false when one already waits.
    bool claimProbe(VolumeProbe kind, const QByteArray &mountPoint);
    void clearProbe(VolumeProbe kind, const QByteArray &mountPoint);
    std::atomic<int> awaitingAnswer{0};

private:
    const std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::set<std::pair<VolumeRequest, char>> m_waiting;
    std::set<std::pair<VolumeProbe, QByteArray>> m_probing;
};

} // namespace detail

// The border between the program and its volumes, handed to each part that
// asks a volume. Copies share one state, so that every part of one window
// (or of one command line) keeps the rule of one request of a kind per
// drive; two boundaries know nothing of each other.
class VolumeBoundary
{
public:
    // A boundary of its own, with the installed program's time limit.
    VolumeBoundary() : VolumeBoundary(DefaultAnswerTimeLimit) { }
    explicit VolumeBoundary(std::chrono::milliseconds answerTimeLimit)
        : m_state(std::make_shared<detail::BoundaryState>(answerTimeLimit))
    {
    }

    // How long a request waits for a volume to answer.
    std::chrono::milliseconds answerTimeLimit() const { return m_state->limit(); }

    // Runs `ask`, a request to the volume of drive `drive` (a letter), on a
    // helper thread and returns its answer, or rethrows what it threw. Throws
    // NotAnsweringError (not ready) when it has not ended within the time
    // limit, and at once, without running it, while an earlier request of its
    // kind on that drive has not ended. `ask` may run on after the caller has
    // given up: it owns (captures by value) all it uses, and closes what it opens.
    template<typename Answer>
    Answer askWithinTimeLimit(VolumeRequest kind, char drive, std::function<Answer()> ask) const
    {
        return askWithinTimeLimit<Answer>(kind, drive, answerTimeLimit(), std::move(ask));
    }
    // The same with a time limit of its own, for a request that has a better
    // fallback than waiting for long.
    template<typename Answer>
    Answer askWithinTimeLimit(VolumeRequest kind, char drive, std::chrono::milliseconds limit,
                              std::function<Answer()> ask) const;

    // Runs `ask` on a helper thread and calls `answered` with its answer or
    // failure, exactly once, on `receiver`'s thread (the GUI thread): before
    // askLater returns when the answer comes within QuickAnswerWait, otherwise
    // from the event loop when it comes, or with NotAnsweringError once the
    // answer time limit has passed without it. Nothing is called once
    // `receiver` is gone. The rules of askWithinTimeLimit hold for `ask`.
    template<typename Answer>
    Answered askLater(VolumeRequest kind, char drive, QObject *receiver, std::function<Answer()> ask,
                      std::function<void(const Reply<Answer> &)> answered) const;

    // Whether a request of this kind on this drive has not ended yet: a folder
    // is not read again while its last reading still waits on its volume.
    bool isWaiting(VolumeRequest kind, char drive) const { return m_state->isWaiting(kind, drive); }

    // Marks a request of this kind on this drive as waiting, or clears the
    // mark, for requests run by other means than the two above (a folder read
    // in slices on a thread of its own): while marked, askWithinTimeLimit and
    // askLater of that kind on that drive fail at once.
    void markWaiting(VolumeRequest kind, char drive) const { m_state->mark(kind, drive); }
    void clearWaiting(VolumeRequest kind, char drive) const { m_state->clear(kind, drive); }

    // How many requests made with askLater have not been answered yet (the
    // window shows it is waiting while there are any).
    int requestsAwaitingAnswer() const { return m_state->awaitingAnswer.load(); }

    // Marks a probe of this kind on this mount point as under way, for
    // sys/volumeprobes.h, or clears the mark; false when one already is.
    bool claimProbe(VolumeProbe kind, const QByteArray &mountPoint) const
    {
        return m_state->claimProbe(kind, mountPoint);
    }
    void clearProbe(VolumeProbe kind, const QByteArray &mountPoint) const { m_state->clearProbe(kind, mountPoint); }

private:
    std::shared_ptr<detail::BoundaryState> m_state;
};

namespace detail {

// Clears the mark when the request ends, before its answer is handed over,
// so that the next request never finds the mark of one that has answered.
class Release
{
public:
    Release(std::shared_ptr<BoundaryState> state, VolumeRequest kind, char drive)
        : m_state(std::move(state)), m_kind(kind), m_drive(drive)
    {
    }
    ~Release() { m_state->clear(m_kind, m_drive); }
    Release(const Release &) = delete;
    Release &operator=(const Release &) = delete;

private:
    std::shared_ptr<BoundaryState> m_state;
    VolumeRequest m_kind;
    char m_drive;
};

[[noreturn]] void throwNotAnswering(char drive);

// The untyped part of a request made with askLater, shared by its helper
// thread and the receiver's thread.
class LaterRequest : public std::enable_shared_from_this<LaterRequest>
{
public:
    LaterRequest(std::shared_ptr<BoundaryState> state, char drive) : m_state(std::move(state)), m_drive(drive) { }
    virtual ~LaterRequest() = default;
    // The drive the request waits on, named when it does not answer.
    char drive() const { return m_drive; }
    // Runs on the helper thread, then hands the answer over.
    void runAndHandOver();
    // Waits at most QuickAnswerWait for the answer, delivers it when it came,
    // and otherwise arranges its delivery through `receiver`'s event loop.
    Answered deliverAtOnceOrLater(QObject *receiver);

protected:
    virtual void run() = 0; // on the helper thread: stores the answer or the failure
    virtual void deliver() = 0; // on the receiver's thread: hands it to the caller
    virtual void deliverFailure(std::exception_ptr failure) = 0;

private:
    class Courier;
    void deliverOnce(const std::function<void()> &delivery);

    std::shared_ptr<BoundaryState> m_state;
    char m_drive;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_hasEnded = false;
    bool m_delivered = false; // on the receiver's thread only
    QObject *m_courier = nullptr; // guarded by m_mutex: where to post the answer
};

template<typename Answer>
class TypedLaterRequest : public LaterRequest
{
public:
    TypedLaterRequest(std::shared_ptr<BoundaryState> state, char drive, std::function<Answer()> ask,
                      std::function<void(const Reply<Answer> &)> answered)
        : LaterRequest(std::move(state), drive), m_ask(std::move(ask)), m_answered(std::move(answered))
    {
    }

protected:
    void run() override
    {
        try {
            m_reply = Reply<Answer>::answered(m_ask());
        } catch (...) {
            m_reply = Reply<Answer>::failed(std::current_exception());
        }
        m_ask = nullptr; // what it captured goes now, on the thread that used it
    }
    void deliver() override { m_answered(*m_reply); }
    void deliverFailure(std::exception_ptr failure) override { m_answered(Reply<Answer>::failed(std::move(failure))); }

private:
    std::function<Answer()> m_ask;
    std::function<void(const Reply<Answer> &)> m_answered;
    std::optional<Reply<Answer>> m_reply;
};

} // namespace detail

template<typename Answer>
Answer VolumeBoundary::askWithinTimeLimit(VolumeRequest kind, char drive, std::chrono::milliseconds limit,
                                          std::function<Answer()> ask) const
{
    auto task = std::make_shared<std::packaged_task<Answer()>>([state = m_state, kind, drive, ask = std::move(ask)] {
        const detail::Release release(state, kind, drive);
        return ask();
    });
    std::future<Answer> answer = task->get_future();
    m_state->claim(kind, drive);
    runDetached([task] { (*task)(); });
    if (answer.wait_for(limit) != std::future_status::ready)
        detail::throwNotAnswering(drive);
    return answer.get();
}

template<typename Answer>
Answered VolumeBoundary::askLater(VolumeRequest kind, char drive, QObject *receiver, std::function<Answer()> ask,
                                  std::function<void(const Reply<Answer> &)> answered) const
{
    try {
        m_state->claim(kind, drive);
    } catch (const NotAnsweringError &) {
        answered(Reply<Answer>::failed(std::current_exception()));
        return Answered::AtOnce;
    }
    auto request = std::make_shared<detail::TypedLaterRequest<Answer>>(
        m_state, drive,
        [state = m_state, kind, drive, ask = std::move(ask)] {
            const detail::Release release(state, kind, drive);
            return ask();
        },
        std::move(answered));
    runDetached([request] { request->runAndHandOver(); });
    return request->deliverAtOnceOrLater(receiver);
}

} // namespace sys
