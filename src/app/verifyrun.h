// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the Verify survey of a drive on a worker thread for the window, which
// stays live meanwhile. While the walk runs, the status bar shows the entry
// just collected, a progress bar (the share of the volume's files seen, or a
// busy indicator when the volume does not say how many it holds) and a Stop
// button; Escape stops the walk too.
#pragma once

#include "scan/survey.h"
#include "scan/surveycontrol.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QMainWindow;
class QProgressBar;
class QPushButton;
class QShortcut;

namespace app {

// The survey itself; tests pass one they can hold.
using SurveyRunner = std::function<scan::SurveyOutcome(const scan::SurveyArgs &)>;

class VerifyRun : public QObject
{
    Q_OBJECT
public:
    explicit VerifyRun(QMainWindow *window, SurveyRunner runner = scan::runSurvey);
    // Stops a running walk and waits for its thread.
    ~VerifyRun() override;
    VerifyRun(const VerifyRun &) = delete;
    VerifyRun &operator=(const VerifyRun &) = delete;

    // How often the status line follows the walk.
    void setProgressInterval(std::chrono::milliseconds interval) { m_progressTimer.setInterval(interval); }

    // Starts the survey (args.control is set here); finished() or failed()
    // follows on this object's thread, once. Nothing happens while a walk runs.
    void start(scan::SurveyArgs args);
    // Asks the walk to end; finished() then reports SurveyEnd::Stopped.
    void stop();
    bool isRunning() const { return m_worker.joinable(); }

signals:
    void finished(const scan::SurveyOutcome &outcome);
    void failed(const QString &why);

private:
    void showProgress();
    void showWalking(bool walking);
    void end();

    QMainWindow *m_window;
    SurveyRunner m_runner;
    QProgressBar *m_progressBar;
    QPushButton *m_stopButton;
    QShortcut *m_escape;
    QTimer m_progressTimer;
    std::optional<std::uint64_t> m_expectedEntries;
    std::unique_ptr<scan::SurveyControl> m_control;
    std::optional<scan::SurveyOutcome> m_outcome; // written by the worker, read after it ends
    QString m_failure;
    std::thread m_worker;
};

} // namespace app
