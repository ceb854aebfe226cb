// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the Verify survey of a drive on a worker thread for the window, which
// stays live meanwhile. While the walk runs, the status bar shows the entry
// just collected, a progress bar (the share of the volume's files seen, or a
// busy indicator when the volume does not say how many it holds) and a Stop
// button; Escape stops the walk too.
//
// A walk on a volume that stops answering may never come back from a
// request: Stop then ends the survey for the window all the same, within a
// short grace, and the walk's thread, which owns all it uses, is left behind
// to end whenever the volume answers. Nothing here ever waits for it longer.
#pragma once

#include "scan/survey.h"
#include "scan/surveycontrol.h"

#include <QObject>
#include <QTimer>

#include <QByteArray>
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
    // How long Stop waits for the walk to end before it leaves it behind.
    static constexpr std::chrono::milliseconds StopGrace{250};

    explicit VerifyRun(QMainWindow *window, SurveyRunner runner = scan::runSurvey);
    // Stops a running walk, waits for its thread at most StopGrace, and
    // leaves it behind after that.
    ~VerifyRun() override;
    VerifyRun(const VerifyRun &) = delete;
    VerifyRun &operator=(const VerifyRun &) = delete;

    // Starts the survey (args.control is set here); finished() or failed()
    // follows on this object's thread, once. Nothing happens while a walk runs.
    void start(scan::SurveyArgs args);
    // Asks the walk to end; finished() then reports SurveyEnd::Stopped, at
    // the latest StopGrace later.
    void stop();
    bool isRunning() const { return bool(m_run); }

signals:
    void finished(const scan::SurveyOutcome &outcome);
    void failed(const QString &why);

private:
    struct Run;

    static void work(const std::shared_ptr<Run> &run, const scan::SurveyArgs &args, const QByteArray &mountPoint);
    void showProgress();
    void showWalking(bool walking);
    void end(const Run *run);
    void leaveBehind();

    QMainWindow *m_window;
    SurveyRunner m_runner;
    QProgressBar *m_progressBar;
    QPushButton *m_stopButton;
    QShortcut *m_escape;
    QTimer m_progressTimer;
    QTimer m_stopGrace;
    std::shared_ptr<Run> m_run; // the survey under way, shared with its thread
    std::thread m_worker;
};

} // namespace app
