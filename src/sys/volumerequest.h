// SPDX-License-Identifier: GPL-3.0-or-later
// Requests to a volume that may never answer, as a network volume whose
// server is gone or a FUSE volume whose daemon is stopped: the kernel holds
// such a request until the volume answers, which may be never. Each request
// runs on a helper thread, and the caller waits for it at most the answer
// time limit, then fails as not ready instead of holding the window for good.
// A helper that gets no answer is left behind, not joined: it ends by itself
// if the volume answers later.
#pragma once

#include "sys/errors.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace sys {

// How long a request waits for a volume to answer: long enough for a disk to
// spin up or a slow link to answer, short enough that a server that is gone
// does not look like a frozen window. Tests shorten it.
inline constexpr std::chrono::milliseconds DefaultAnswerTimeLimit{10000};
void setAnswerTimeLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds answerTimeLimit();

// The kinds of request. One request of each kind may be waiting on each
// drive at a time: while one is still stuck, the next of its kind on that
// drive fails at once as not ready, so that clicks on a dead volume do not
// pile up helper threads, and the other drives are not held up by it.
enum class VolumeRequest { ListFolder, ReadDates, CheckFolder };

// Runs `ask`, a request to the volume of drive `drive` (a letter), on a
// helper thread and returns its answer, or rethrows what it threw. Throws
// NotAnsweringError (not ready) when it has not ended within the time limit,
// and at once, without running it, while an earlier request of its kind on
// that drive has not ended. `ask` may run on after the caller has given up:
// it owns (captures by value) all it uses, and closes what it opens.
template<typename Answer>
Answer askWithinTimeLimit(VolumeRequest kind, char drive, std::function<Answer()> ask);

// Whether a request of this kind on this drive has not ended yet. Tests wait
// until it has after they let a silent volume go.
bool isWaiting(VolumeRequest kind, char drive);

namespace detail {

// Marks the kind as waiting on the drive; throws NotAnsweringError when it already is.
void claim(VolumeRequest kind, char drive);

// Clears the mark when the request ends, before its answer is handed over,
// so that the next request never finds the mark of one that has answered.
class Release
{
public:
    Release(VolumeRequest kind, char drive) : m_kind(kind), m_drive(drive) { }
    ~Release();
    Release(const Release &) = delete;
    Release &operator=(const Release &) = delete;

private:
    VolumeRequest m_kind;
    char m_drive;
};

// Runs `work` on a detached thread, or on this one when no thread can be started.
void runDetached(std::function<void()> work);

[[noreturn]] void throwNotAnswering();

} // namespace detail

template<typename Answer>
Answer askWithinTimeLimit(VolumeRequest kind, char drive, std::function<Answer()> ask)
{
    auto task = std::make_shared<std::packaged_task<Answer()>>([kind, drive, ask = std::move(ask)] {
        const detail::Release release(kind, drive);
        return ask();
    });
    std::future<Answer> answer = task->get_future();
    detail::claim(kind, drive);
    detail::runDetached([task] { (*task)(); });
    if (answer.wait_for(answerTimeLimit()) != std::future_status::ready)
        detail::throwNotAnswering();
    return answer.get();
}

} // namespace sys
