// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/verifyrun.h"

#include "sys/displayname.h"
#include "sys/volumeusage.h"

#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>

namespace app {

namespace {

// The status line follows the walk at about 30 updates a second.
constexpr std::chrono::milliseconds DefaultProgressInterval{30};
constexpr int ProgressSteps = 1000;
// How much less the walk's threads weigh than the window's with the scheduler.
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

VerifyRun::VerifyRun(QMainWindow *window, SurveyRunner runner)
    : QObject(window)
    , m_window(window)
    , m_runner(std::move(runner))
    , m_progressBar(new QProgressBar(window))
    , m_stopButton(new QPushButton(QStringLiteral("Stop"), window))
    , m_escape(new QShortcut(Qt::Key_Escape, window))
{
    m_progressBar->setObjectName(QStringLiteral("VerifyProgress"));
    m_progressBar->setMaximumWidth(160);
    m_progressBar->setTextVisible(false);
    m_stopButton->setObjectName(QStringLiteral("VerifyStop"));
    m_stopButton->setFocusPolicy(Qt::NoFocus);
    window->statusBar()->addPermanentWidget(m_progressBar);
    window->statusBar()->addPermanentWidget(m_stopButton);
    showWalking(false);
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, &VerifyRun::stop);
    connect(m_stopButton, &QPushButton::clicked, this, &VerifyRun::stop);
    m_progressTimer.setInterval(DefaultProgressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &VerifyRun::showProgress);
    m_stopGrace.setSingleShot(true);
    m_stopGrace.setInterval(StopGrace);
    connect(&m_stopGrace, &QTimer::timeout, this, [this] { end(m_run.get()); });
}

// What the window and the walk's thread share. The thread writes the
// outcome and then marks the run ended; the window reads it only after.
struct VerifyRun::Run {
    scan::SurveyControl control;
    std::atomic<std::uint64_t> expectedEntries{0}; // 0 until the volume said how many it holds
    std::atomic<bool> expectedKnown{false};
    std::optional<scan::SurveyOutcome> outcome;
    QString failure;
    std::mutex mutex;
    bool ended = false;
    QObject *window = nullptr; // where to report the end; cleared when the run is left behind
    SurveyRunner runner;
};

VerifyRun::~VerifyRun()
{
    if (!m_run)
        return;
    m_run->control.requestStop();
    {
        std::unique_lock lock(m_run->mutex);
        m_run->window = nullptr;
    }
    // A walk on a volume that answers ends within a moment of the request.
    const auto deadline = std::chrono::steady_clock::now() + StopGrace;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            const std::lock_guard lock(m_run->mutex);
            if (m_run->ended)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    leaveBehind();
}

void VerifyRun::start(scan::SurveyArgs args)
{
    if (isRunning())
        return;
    m_run = std::make_shared<Run>();
    m_run->window = this;
    m_run->runner = m_runner;
    args.control = &m_run->control;
    const auto drive = std::find_if(args.drives.cbegin(), args.drives.cend(), [&args](const sys::Drive &d) {
        return !args.drivePath.isEmpty()
            && QChar::toUpper(char16_t(d.letter)) == QChar::toUpper(char16_t(args.drivePath[0]));
    });
    const QByteArray mountPoint = drive != args.drives.cend() ? drive->mountPoint : QByteArray();
    m_progressBar->setRange(0, 0); // busy indicator until the volume says how many files it holds
    m_progressBar->setValue(0);
    showWalking(true);
    m_run->control.requestProgress();
    m_progressTimer.start();
    m_worker = std::thread(&VerifyRun::work, m_run, std::move(args), mountPoint);
}

// The walk's thread. Even the count of the volume's files waits on the
// volume, so it is asked here too.
void VerifyRun::work(const std::shared_ptr<Run> &run, const scan::SurveyArgs &args, const QByteArray &mountPoint)
{
    yieldToTheWindow();
    if (!mountPoint.isEmpty()) {
        if (const auto expected = sys::usedInodes(mountPoint)) {
            run->expectedEntries.store(*expected);
            run->expectedKnown.store(true);
        }
    }
    std::optional<scan::SurveyOutcome> outcome;
    QString failure;
    try {
        if (!run->control.stopRequested())
            outcome = run->runner(args);
        else
            outcome = scan::SurveyOutcome{scan::SurveyEnd::Stopped, {}};
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    const std::lock_guard lock(run->mutex);
    run->outcome = std::move(outcome);
    run->failure = std::move(failure);
    run->ended = true;
    if (run->window) {
        auto *window = static_cast<VerifyRun *>(run->window);
        const Run *ended = run.get();
        QMetaObject::invokeMethod(
            window, [window, ended] { window->end(ended); }, Qt::QueuedConnection);
    }
}

void VerifyRun::stop()
{
    if (!m_run)
        return;
    m_run->control.requestStop();
    m_stopGrace.start();
}

void VerifyRun::showProgress()
{
    if (!m_run)
        return;
    const bool known = m_run->expectedKnown.load();
    const std::uint64_t expected = m_run->expectedEntries.load();
    if (known && m_progressBar->maximum() == 0)
        m_progressBar->setRange(0, ProgressSteps);
    if (const auto progress = m_run->control.takeProgress()) {
        m_window->statusBar()->showMessage(sys::displayName(progress->drivePath));
        if (known && expected > 0) {
            const auto share = std::min<std::uint64_t>(std::uint64_t(progress->entries), expected);
            m_progressBar->setValue(int(share * ProgressSteps / expected));
        }
    }
    m_run->control.requestProgress();
}

void VerifyRun::showWalking(bool walking)
{
    m_progressBar->setVisible(walking);
    m_stopButton->setVisible(walking);
    m_escape->setEnabled(walking);
}

// The walk ended, or Stop's grace is over: the window is told once.
void VerifyRun::end(const Run *run)
{
    if (!m_run || m_run.get() != run)
        return; // a run already reported
    std::optional<scan::SurveyOutcome> outcome;
    QString failure;
    {
        const std::lock_guard lock(m_run->mutex);
        if (m_run->ended) {
            outcome = std::move(m_run->outcome);
            failure = m_run->failure;
        } else {
            outcome = scan::SurveyOutcome{scan::SurveyEnd::Stopped, {}}; // stopped, but stuck on its volume
        }
        m_run->window = nullptr;
    }
    leaveBehind();
    m_stopGrace.stop();
    m_progressTimer.stop();
    showWalking(false);
    m_window->statusBar()->clearMessage();
    if (!failure.isEmpty()) {
        emit failed(failure);
        return;
    }
    if (outcome)
        emit finished(*outcome);
}

// Joins the walk's thread when it has ended; otherwise it is left to end
// whenever its volume answers, owning all it uses.
void VerifyRun::leaveBehind()
{
    bool ended = false;
    {
        const std::lock_guard lock(m_run->mutex);
        ended = m_run->ended;
    }
    if (m_worker.joinable()) {
        if (ended)
            m_worker.join();
        else
            m_worker.detach();
    }
    m_run.reset();
}

} // namespace app
