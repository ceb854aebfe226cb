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

#include <cerrno>
#include <exception>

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
}

VerifyRun::~VerifyRun()
{
    if (m_control)
        m_control->requestStop();
    if (m_worker.joinable())
        m_worker.join();
}

void VerifyRun::start(scan::SurveyArgs args)
{
    if (isRunning())
        return;
    m_control = std::make_unique<scan::SurveyControl>();
    m_outcome.reset();
    m_failure.clear();
    args.control = m_control.get();
    const auto drive = std::find_if(args.drives.cbegin(), args.drives.cend(), [&args](const sys::Drive &d) {
        return !args.drivePath.isEmpty()
            && QChar::toUpper(char16_t(d.letter)) == QChar::toUpper(char16_t(args.drivePath[0]));
    });
    m_expectedEntries = drive != args.drives.cend() ? sys::usedInodes(drive->mountPoint) : std::nullopt;
    if (m_expectedEntries)
        m_progressBar->setRange(0, ProgressSteps);
    else
        m_progressBar->setRange(0, 0); // busy indicator
    m_progressBar->setValue(0);
    showWalking(true);
    m_control->requestProgress();
    m_progressTimer.start();

    // The worker hands its outcome over through members it alone writes until
    // it ends, then queues end() to this object's thread. ~VerifyRun joins it
    // before this object goes, and Qt drops the queued call with the object.
    m_worker = std::thread([this, args = std::move(args)] {
        yieldToTheWindow();
        try {
            m_outcome = m_runner(args);
        } catch (const std::exception &error) {
            m_failure = QString::fromLocal8Bit(error.what());
        }
        QMetaObject::invokeMethod(this, &VerifyRun::end, Qt::QueuedConnection);
    });
}

void VerifyRun::stop()
{
    if (m_control)
        m_control->requestStop();
}

void VerifyRun::showProgress()
{
    if (!m_control)
        return;
    if (const auto progress = m_control->takeProgress()) {
        m_window->statusBar()->showMessage(sys::displayName(progress->drivePath));
        if (m_expectedEntries && *m_expectedEntries > 0) {
            const auto share = std::min<std::uint64_t>(std::uint64_t(progress->entries), *m_expectedEntries);
            m_progressBar->setValue(int(share * ProgressSteps / *m_expectedEntries));
        }
    }
    m_control->requestProgress();
}

void VerifyRun::showWalking(bool walking)
{
    m_progressBar->setVisible(walking);
    m_stopButton->setVisible(walking);
    m_escape->setEnabled(walking);
}

void VerifyRun::end()
{
    m_worker.join();
    m_progressTimer.stop();
    showWalking(false);
    m_window->statusBar()->clearMessage();
    m_control.reset();
    if (!m_failure.isEmpty()) {
        emit failed(m_failure);
        return;
    }
    if (m_outcome)
        emit finished(*m_outcome);
}

} // namespace app
