// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/surveyrun.h"

#include "survey/surveymemory.h"

#include <sys/resource.h>

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace survey {

namespace {

// How much less the run's threads weigh than the window's with the scheduler.
constexpr int WalkNiceness = 5;

// Lowers the calling thread's priority (on Linux the nice value belongs to the
// thread, and threads it starts inherit it), so that the walk's workers, which
// keep every core busy, give way whenever the window has something to draw.
// On an otherwise idle machine the walk loses nothing: the window needs little.
void yieldToTheWindow()
{
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        setpriority(PRIO_PROCESS, 0, now + WalkNiceness);
}

} // namespace

// What the watcher and the run's thread share. The thread writes the result
// and then marks the run ended; the watcher reads it only after.
struct SurveyRun::Shared {
    SurveyControl control;
    std::atomic<bool> estimateKnown{false};
    std::atomic<std::uint64_t> estimate{0};
    mutable std::mutex mutex;
    mutable std::condition_variable endedChanged;
    bool ended = false;
    std::optional<SurveyResult> result;
    SurveyRunOptions options;
};

SurveyRun::SurveyRun(SurveyArgs args, SurveyRunOptions options) : m_shared(std::make_shared<Shared>())
{
    m_shared->options = std::move(options);
    args.control = &m_shared->control;
    m_shared->control.requestProgress();
    m_thread = std::thread(&SurveyRun::work, m_shared, std::move(args));
}

SurveyRun::~SurveyRun()
{
    m_shared->control.requestStop();
    bool ended = false;
    {
        const std::lock_guard lock(m_shared->mutex);
        ended = m_shared->ended;
        m_shared->options.ended = nullptr;
    }
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
}

// The run's thread. Even the count of the volume's entries waits on the
// volume, so it is asked here too.
void SurveyRun::work(const std::shared_ptr<Shared> &shared, const SurveyArgs &args)
{
    if (shared->options.yieldToWindow)
        yieldToTheWindow();
    std::optional<SurveyResult> result;
    try {
        const auto drive = surveyedDrive(args);
        if (drive) {
            if (const auto entries = rememberedEntries(*drive)) {
                shared->estimate.store(*entries);
                shared->estimateKnown.store(true);
            }
        }
        if (shared->control.stopRequested())
            result = SurveyOutcome{SurveyEnd::Stopped, {}};
        else
            result = shared->options.survey(args);
        const auto *outcome = std::get_if<SurveyOutcome>(&*result);
        if (drive && outcome && outcome->end == SurveyEnd::Finished)
            rememberEntries(*drive, outcome->survey.entries);
    } catch (...) {
        result = SurveyFailure{sys::failureOf(std::current_exception())};
    }
    {
        // Called under the lock, so that a watcher that leaves the run
        // behind is never called once it has.
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->ended = true;
        if (shared->options.ended)
            shared->options.ended();
    }
    shared->endedChanged.notify_all();
}

void SurveyRun::requestStop()
{
    m_shared->control.requestStop();
}

std::optional<std::uint64_t> SurveyRun::estimate() const
{
    if (!m_shared->estimateKnown.load())
        return std::nullopt;
    return m_shared->estimate.load();
}

std::optional<SurveyControl::Progress> SurveyRun::takeProgress()
{
    auto progress = m_shared->control.takeProgress();
    m_shared->control.requestProgress();
    return progress;
}

bool SurveyRun::hasEnded() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->ended;
}

bool SurveyRun::waitForEnd(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_shared->mutex);
    return m_shared->endedChanged.wait_for(lock, limit, [this] { return m_shared->ended; });
}

SurveyResult SurveyRun::result() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->result.value_or(SurveyResult{SurveyOutcome{SurveyEnd::Stopped, {}}});
}

} // namespace survey
