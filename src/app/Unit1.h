// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one window. Its layout lives in Unit1.ui; its handlers are a
// few lines each that hand the work to the logic modules.
#pragma once

#include "app/verifyrun.h"
#include "filecmds/filecmds.h"
#include "sys/dialogs.h"
#include "sys/shell.h"

#include <QList>
#include <QMainWindow>

#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class Form1;
}

// What the window asks of the machine; tests pass their own.
struct FormServices {
    sys::Dialogs *dialogs = nullptr; // default: the Qt dialogs
    sys::Shell *shell = nullptr; // default: the desktop's opener
    std::function<int()> colorDepth; // default: the screen's bits per pixel
    app::SurveyRunner survey = {}; // default: scan::runSurvey, on a worker thread
};

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1(const FormServices &services = FormServices(), QWidget *parent = nullptr);
    ~TForm1() override;

    // Handlers, named after their control and event.
    void FormCreate();
    void FormActivate();
    void Efface_Labels();
    void DriveComboBox1Change();
    void Edit1Change();
    void FileListBox1Change();
    void FileListBox1Click();
    void BBExecClick();
    void BBVerifClick();
    void BBSuppClick();
    void BBRenClick();
    void CheckBox1Click();
    int ColorDepth() const;

    bool confirm() const { return m_confirm; }
    bool isWalking() const { return m_walking; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyDesignLook();
    void describeControls();
    static void setHint(QWidget *control, const QString &hint);
    static void setDescription(QWidget *control, const QString &description);
    QList<QLabel *> dateLines() const;
    QList<QWidget *> browsingControls() const;
    void connectHandlers();
    void linkBrowsingControls();
    void openStartFolder();
    void centreOnScreen();
    void enableUserInput(bool enabled);
    // Runs Delete or Rename; the file list is read again after it, whether it
    // succeeded or threw (the failure is passed on to the failure box).
    void runFileCommand(const std::function<filecmds::ListChange()> &command);
    void readFileListAgain();

    // The Verify walk: the window is busy from its start to its end.
    void walkStarted();
    void walkEnded();
    void verifyFinished(const scan::SurveyOutcome &outcome);

    std::unique_ptr<Ui::Form1> ui;
    std::unique_ptr<sys::Dialogs> m_ownDialogs;
    std::unique_ptr<sys::Shell> m_ownShell;
    sys::Dialogs *m_dialogs = nullptr;
    sys::Shell *m_shell = nullptr;
    std::function<int()> m_colorDepth;
    bool m_confirm = true;
    bool m_activated = false;
    bool m_walking = false;
    bool m_closeRequested = false;
    app::VerifyRun *m_verify = nullptr;
};
