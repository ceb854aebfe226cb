// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/verifyrun.h"

#include "sys/displayname.h"
#include "sys/errortext.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>

namespace window {

namespace {

// The status line follows the walk at about 30 updates a second.
constexpr std::chrono::milliseconds ProgressInterval{30};
constexpr int ProgressSteps = 1000;

// The steps of the bar for entries counted of an estimate: never full while
// the walk runs, since the drive may hold more entries than last time.
int progressSteps(std::int64_t entries, std::uint64_t estimate)
{
    const auto counted = std::min<std::uint64_t>(std::uint64_t(std::max<std::int64_t>(entries, 0)), estimate);
    return std::min(int(counted * ProgressSteps / estimate), ProgressSteps - 1);
}

QString countText(std::int64_t entries, double seconds)
{
    QString text = entries == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(entries);
    if (seconds > 0)
        text += QStringLiteral(", %1/s").arg(qint64(double(entries) / seconds));
    return text;
}

} // namespace

VerifyRun::VerifyRun(QMainWindow *window, survey::SurveyFunction survey)
    : QObject(window)
    , m_window(window)
    , m_survey(std::move(survey))
    , m_progressBar(new QProgressBar(window))
    , m_count(new QLabel(window))
    , m_stopButton(new QPushButton(QStringLiteral("Stop"), window))
    , m_escape(new QShortcut(Qt::Key_Escape, window))
{
    m_progressBar->setObjectName(QStringLiteral("VerifyProgress"));
    m_progressBar->setMaximumWidth(160);
    m_progressBar->setTextVisible(false);
    m_stopButton->setObjectName(QStringLiteral("VerifyStop"));
    m_stopButton->setFocusPolicy(Qt::NoFocus);
    m_count->setObjectName(QStringLiteral("VerifyCount"));
    window->statusBar()->addPermanentWidget(m_count);
    window->statusBar()->addPermanentWidget(m_progressBar);
    window->statusBar()->addPermanentWidget(m_stopButton);
    showWalking(false);
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, &VerifyRun::stop);
    connect(m_stopButton, &QPushButton::clicked, this, &VerifyRun::stop);
    m_progressTimer.setInterval(ProgressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &VerifyRun::showProgress);
    m_stopGrace.setSingleShot(true);
    m_stopGrace.setInterval(StopGrace);
    connect(&m_stopGrace, &QTimer::timeout, this, [this] { end(m_runNumber); });
}

VerifyRun::~VerifyRun()
{
    if (!m_run)
        return;
    // A walk on a volume that answers ends within a moment of the request.
    m_run->requestStop();
    m_run->waitForEnd(StopGrace);
}

void VerifyRun::start(survey::SurveyArgs args)
{
    if (isRunning())
        return;
    survey::SurveyRunOptions options;
    options.survey = m_survey;
    options.yieldToWindow = true;
    m_progressBar->setRange(0, 0); // busy indicator while no share can be known
    m_progressBar->setValue(0);
    m_progressBar->setToolTip(QString());
    m_count->clear();
    m_clock.start();
    m_shownSteps = 0;
    m_driveLetter = args.drivePath.isEmpty() ? '?' : args.drivePath[0];
    showWalking(true);
    m_progressTimer.start();
    const int number = ++m_runNumber;
    // The run calls this until it is left behind, which this object does
    // before it is destroyed; a call posted meanwhile dies with it.
    options.ended = [this, number] {
        QMetaObject::invokeMethod(
            this, [this, number] { end(number); }, Qt::QueuedConnection);
    };
    m_run = std::make_unique<survey::SurveyRun>(std::move(args), std::move(options));
}

void VerifyRun::stop()
{
    if (!m_run)
        return;
    m_run->requestStop();
    m_stopGrace.start();
}

void VerifyRun::showProgress()
{
    if (!m_run)
        return;
    const auto expected = m_run->estimate();
    if (expected && *expected > 0 && m_progressBar->maximum() == 0) {
        m_progressBar->setRange(0, ProgressSteps);
        m_progressBar->setToolTip(QStringLiteral("Share of the %1 entries the last survey of %2: counted")
                                      .arg(*expected)
                                      .arg(QChar::fromLatin1(m_driveLetter)));
    }
    if (const auto progress = m_run->takeProgress()) {
        m_window->statusBar()->showMessage(sys::displayName(progress->drivePath));
        m_count->setText(countText(progress->entries, double(m_clock.elapsed()) / 1000.0));
        if (expected && *expected > 0) {
            m_shownSteps = std::max(m_shownSteps, progressSteps(progress->entries, *expected));
            m_progressBar->setValue(m_shownSteps);
        }
    }
}

void VerifyRun::showWalking(bool walking)
{
    m_progressBar->setVisible(walking);
    m_count->setVisible(walking);
    m_stopButton->setVisible(walking);
    m_escape->setEnabled(walking);
}

// The walk ended, or Stop's grace is over: the window is told once.
void VerifyRun::end(int runNumber)
{
    if (!m_run || runNumber != m_runNumber)
        return; // a run already reported
    const survey::SurveyResult result = m_run->hasEnded()
        ? m_run->result()
        : survey::SurveyResult{survey::SurveyOutcome{survey::SurveyEnd::Stopped, {}}}; // stuck on its volume
    m_run.reset(); // left behind if it has not ended
    m_stopGrace.stop();
    m_progressTimer.stop();
    showWalking(false);
    m_count->clear();
    m_window->statusBar()->clearMessage();
    if (const auto *failure = std::get_if<survey::SurveyFailure>(&result))
        emit failed(sys::failureText(failure->failure));
    else
        emit finished(std::get<survey::SurveyOutcome>(result));
}

} // namespace window
