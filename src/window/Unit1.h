// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one window. Its layout lives in Unit1.ui; its handlers are a
// few lines each that hand the work to the logic modules.
#pragma once

#include "filecmds/filecmds.h"
#include "sys/dialogs.h"
#include "sys/drives.h"
#include "sys/machine.h"
#include "sys/shell.h"
#include "sys/volumerequest.h"
#include "window/verifyrun.h"

#include <QList>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <variant>

class QAbstractButton;
class QLabel;

namespace sys {
class FolderWatcher;
}

namespace Ui {
class Form1;
}

// Where the window opens: a folder named on the command line, with a file
// in it to select; with no folder, where the program was started, and the
// activation step then moves to the drive's root.
struct WindowPlace {
    QByteArray folder; // a drive path
    QByteArray file; // a name in `folder`
};

// Where the window shows a place dropped on it, or one line saying why it cannot.
using PlaceReading = std::variant<WindowPlace, QString>;
using PlaceReader = std::function<PlaceReading(const QByteArray &hostPath)>;

// What the window asks of the machine; tests pass their own.
struct FormServices {
    sys::Dialogs *dialogs = nullptr; // default: the Qt dialogs
    sys::Shell *shell = nullptr; // default: the desktop's opener
    std::function<int()> colorDepth; // default: the screen's bits per pixel
    survey::SurveyFunction survey = {}; // default: survey::runSurvey, on a worker thread
    sys::Machine machine = sys::thisMachine(); // the window shows dates in its formats
    sys::DriveTable drives; // the drives it shows; default: the mounted volumes alone
    // What every request of the window and its controls to a volume crosses.
    sys::VolumeBoundary boundary = sys::VolumeBoundary(machine.answerTimeLimit);
    // Reads a folder or file dropped on the window, on a helper thread, as the
    // command line reads one named to it; none: the window takes no drops.
    PlaceReader placeOf = {};
};

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1(const FormServices &services = FormServices(), const WindowPlace &place = {},
                    QWidget *parent = nullptr);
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

    // Beside the design's handlers: the keys and the lists following the disk.
    void openParentFolder();
    void readShownFolderAgain();
    void readUnwatchedFolderAgain();

    bool confirm() const { return m_confirm; }
    bool isWalking() const { return m_walking; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyDesignLook();
    void growWithTheWindow();
    QSize designClientSize() const;
    void describeControls();
    static void setHint(QWidget *control, const QString &hint);
    static void setDescription(QWidget *control, const QString &description);
    // Delete's hint and description, as the confirmation box is set.
    void showDeleteConfirmation(bool confirmed);
    QList<QLabel *> dateLines() const;
    QList<QWidget *> browsingControls() const;
    void connectHandlers();
    void startBrowsing();
    void selectAskedFile(const QByteArray &name);
    void browseWhenDrivesAreRead();
    void linkBrowsingControls();
    void openStartFolder();
    void moveToTheDrivesRoot();
    void centreOnScreen();
    void enableUserInput(bool enabled);
    // Runs the acting step of Delete or Rename as a volume request; the file
    // list is read again after it, whether it succeeded or failed (the
    // failure then goes to the failure box).
    void changeFile(std::function<void()> change);
    void fileChanged(const sys::Reply<sys::Done> &reply);
    void readFileListAgain();
    // Asks the volume of the drive shown, through the window's boundary.
    // While a request waits on it, the status line says so, the cursor is
    // busy, and no other command on a file starts.
    template<typename Answer>
    void askVolume(sys::VolumeRequest kind, std::function<Answer()> ask,
                   std::function<void(const sys::Reply<Answer> &)> answered);
    void showWaiting();
    QString waitingText() const;
    char shownDrive() const;

    // The keys a desktop user expects, through the design's handlers.
    void installKeys();
    void pressCommand(QAbstractButton *command, void (TForm1::*handler)());
    // The lists following the disk.
    void followShownFolder();
    void showSelectedDates();
    void askSelectedDates();
    void shownFolderFailed(const std::exception_ptr &failure);
    void moveToNearestFolder(const QByteArray &gone);
    void sayGone(const QString &gone, const QByteArray &shown);

    // A folder or file dropped on the window.
    void takeDrops();
    bool takesDrops() const;
    void showDroppedPlace(const QByteArray &hostPath);
    void showPlace(const WindowPlace &place);

    // The Verify walk: the window is busy from its start to its end.
    void walkStarted();
    void walkEnded();
    void verifyFinished(const survey::SurveyOutcome &outcome);

    std::unique_ptr<Ui::Form1> ui;
    std::unique_ptr<sys::Dialogs> m_ownDialogs;
    sys::Dialogs *m_dialogs = nullptr;
    std::shared_ptr<sys::Shell> m_shell; // shared with a request that opens a file
    std::function<int()> m_colorDepth;
    sys::DateFormats m_formats;
    sys::DriveTable m_drives;
    sys::VolumeBoundary m_boundary;
    PlaceReader m_placeOf;
    bool m_confirm = true;
    bool m_activated = false;
    bool m_walking = false;
    bool m_closeRequested = false;
    int m_requestsOut = 0; // this window's volume requests not answered yet
    bool m_commandOut = false; // a command on a file waits for its volume
    QString m_waitingShown; // the status line's waiting text; empty: not waiting
    unsigned m_clickNumber = 0; // the file click whose dates the date lines wait for
    bool m_datesOut = false; // a reading of dates has not been answered yet
    // The folder asked for, else the current directory when the window was
    // made: first as a host path, then, once the drives are known, as a drive path.
    QByteArray m_startHostDirectory;
    QByteArray m_startDirectory;
    QByteArray m_startFile; // the file to select in the folder asked for
    bool m_activationRan = false; // the activation step has run (its move waits for the drives)
    // Whether the activation step moves to the drive's root: not when the
    // command line named the folder to show.
    enum class StartedIn { CurrentFolder, NamedFolder } m_startedIn = StartedIn::CurrentFolder;
    window::VerifyRun *m_verify = nullptr;
    sys::FolderWatcher *m_watcher = nullptr;
    bool m_readAgainWaits = false; // a reading again waits for a dialog or a command to end
};
