// SPDX-License-Identifier: GPL-3.0-or-later
// The window's part of a Verify survey: while the survey runs on its own
// thread (survey::SurveyRun), the status bar shows the entry just collected,
// the entries counted and the rate, a progress bar and a Stop button; Escape
// stops the walk too. The bar shows the share of the entries the last survey
// of the same volume counted (its tooltip says so), never going back; with
// no survey remembered no share is known, and it is a busy indicator.
//
// Stop ends the survey for the window within a short grace even when its
// volume stopped answering: the run is then left behind, to end whenever the
// volume answers. Nothing here ever waits for it longer.
#pragma once

#include "survey/survey.h"
#include "survey/surveyrun.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QShortcut;

namespace window {

class VerifyRun : public QObject
{
    Q_OBJECT
public:
    // How long Stop waits for the walk to end before it leaves it behind.
    static constexpr std::chrono::milliseconds StopGrace{250};

    explicit VerifyRun(QMainWindow *window, survey::SurveyFunction survey = survey::runSurvey);
    // Stops a running walk, waits for it at most StopGrace, and leaves it
    // behind after that.
    ~VerifyRun() override;
    VerifyRun(const VerifyRun &) = delete;
    VerifyRun &operator=(const VerifyRun &) = delete;

    // Starts the survey; finished() or failed() follows on this object's
    // thread, once. Nothing happens while a walk runs.
    void start(survey::SurveyArgs args);
    // Asks the walk to end; finished() then reports SurveyEnd::Stopped, at
    // the latest StopGrace later.
    void stop();
    bool isRunning() const { return bool(m_run); }

signals:
    void finished(const survey::SurveyOutcome &outcome);
    void failed(const QString &why);

private:
    void showProgress();
    void showWalking(bool walking);
    void end(int runNumber);

    QMainWindow *m_window;
    survey::SurveyFunction m_survey;
    QProgressBar *m_progressBar;
    QLabel *m_count;
    QElapsedTimer m_clock;
    int m_shownSteps = 0;
    char m_driveLetter = '?';
    QPushButton *m_stopButton;
    QShortcut *m_escape;
    QTimer m_progressTimer;
    QTimer m_stopGrace;
    std::unique_ptr<survey::SurveyRun> m_run;
    int m_runNumber = 0; // of the run under way, or of the last one
};

} // namespace window
