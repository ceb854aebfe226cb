// SPDX-License-Identifier: GPL-3.0-or-later
// A survey under way on a thread of its own, for a watcher that looks at it
// at its own pace: the window with a timer, the command line's survey process
// in a loop. The run's thread first looks up how many entries the last
// survey of the volume counted (the estimate behind a progress share,
// surveymemory.h), then surveys the drive, and remembers its count.
//
// A walk on a volume that stops answering may never come back from a
// request. So nothing here waits for the run's thread unless asked to, and
// only as long as asked: the thread owns all it uses and may be left behind
// to end whenever the volume answers.
#pragma once

#include "survey/survey.h"
#include "survey/surveycontrol.h"
#include "sys/errors.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

namespace survey {

// The survey itself: survey::runSurvey, or one the tests can hold.
using SurveyFunction = std::function<SurveyOutcome(const SurveyArgs &)>;

// The survey threw: the failure it carried.
struct SurveyFailure {
    sys::Failure failure;
};

using SurveyResult = std::variant<SurveyOutcome, SurveyFailure>;

struct SurveyRunOptions {
    SurveyFunction survey = runSurvey;
    // The run's threads give way to the window's when it has something to draw.
    bool yieldToWindow = false;
    // Called on the run's thread when the run has ended, unless the run was
    // left behind before: the watcher then takes the result. It must not
    // call the run: let it post to the watcher's thread.
    std::function<void()> ended;
};

class SurveyRun
{
public:
    // Starts the run at once; args.control is the run's own.
    SurveyRun(SurveyArgs args, SurveyRunOptions options = {});
    // Asks the walk to end and leaves its thread behind unless it has ended:
    // it never waits. `ended` is not called after this.
    ~SurveyRun();
    SurveyRun(const SurveyRun &) = delete;
    SurveyRun &operator=(const SurveyRun &) = delete;

    void requestStop();
    // How many entries the last survey of the volume counted; none when no
    // survey of it is remembered: then no share can honestly be shown.
    std::optional<std::uint64_t> estimate() const;
    // What the walk posted since the last call, if anything; asks for the next.
    std::optional<SurveyControl::Progress> takeProgress();

    bool hasEnded() const;
    // Waits at most `limit` for the run to end; whether it has.
    bool waitForEnd(std::chrono::milliseconds limit) const;
    // The outcome, or what the survey threw; only once the run has ended.
    SurveyResult result() const;

private:
    struct Shared;
    static void work(const std::shared_ptr<Shared> &shared, const SurveyArgs &args);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace survey
