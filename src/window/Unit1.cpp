// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include "ui_Unit1.h"

#include "window/failureguard.h"
#include "window/surveyreport.h"
#include "window/windowlayout.h"
#include "window/windowlook.h"

#include "filecmds/filecmds.h"
#include "filedates/filedates.h"
#include "report/reporttexts.h"
#include "survey/survey.h"
#include "sys/currentdir.h"
#include "sys/drivepath.h"
#include "sys/drives.h"
#include "sys/errors.h"
#include "sys/errortext.h"
#include "sys/gui/desktopshell.h"
#include "sys/gui/qtdialogs.h"
#include "sys/localeformats.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QScreen>
#include <QTimer>

namespace {

int screenDepth(const QWidget *window)
{
    const QScreen *screen = window->screen();
    return screen ? screen->depth() : 32;
}

} // namespace

TForm1::TForm1(const FormServices &services, const WindowPlace &place, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::Form1>())
    , m_boundary(services.boundary)
    , m_placeOf(services.placeOf)
    , m_startHostDirectory(place.folder.isEmpty() ? sys::currentHostDirectory() : QByteArray())
    , m_startDirectory(place.folder)
    , m_startFile(place.file)
    , m_startedIn(place.folder.isEmpty() ? StartedIn::CurrentFolder : StartedIn::NamedFolder)
{
    m_drives = services.drives;
    // The window starts in the current directory, then leaves it, so that the
    // process holds no folder of a drive it shows (see openStartFolder).
    sys::leaveCurrentDirectory();
    ui->setupUi(this);
    ui->FileListBox1->setDrives(m_drives);
    ui->DirectoryListBox1->setDrives(m_drives);
    ui->DriveComboBox1->setDrives(m_drives, m_boundary);
    ui->DirectoryListBox1->setBoundary(m_boundary);
    ui->FileListBox1->setBoundary(m_boundary);
    const QString title = sys::gui::applicationTitle(QCoreApplication::applicationFilePath());
    if (!services.dialogs)
        m_ownDialogs = std::make_unique<sys::gui::QtDialogs>(this, title);
    m_dialogs = services.dialogs ? services.dialogs : m_ownDialogs.get();
    if (services.shell)
        m_shell = std::shared_ptr<sys::Shell>(services.shell, [](sys::Shell *) {}); // the caller's to keep
    else
        m_shell = std::make_shared<sys::gui::DesktopShell>();
    m_colorDepth = services.colorDepth ? services.colorDepth : [this] { return screenDepth(this); };
    m_formats = services.machine.formats;
    window::setFailureReporter(
        [this](const QString &text) { m_dialogs->message(sys::MessageKind::Failure, text, sys::Buttons::Ok); });

    m_verify =
        new window::VerifyRun(this, services.survey ? services.survey : survey::SurveyFunction(survey::runSurvey));
    connect(m_verify, &window::VerifyRun::finished, this,
            [this](const survey::SurveyOutcome &outcome) { window::runGuarded([&] { verifyFinished(outcome); }); });
    connect(m_verify, &window::VerifyRun::failed, this, [this](const QString &why) {
        walkEnded();
        m_dialogs->message(sys::MessageKind::Failure, why, sys::Buttons::Ok);
    });

    applyDesignLook();
    growWithTheWindow();
    describeControls();
    connectHandlers();
    followShownFolder();
    installKeys();
    takeDrops();
    if (ui->DriveComboBox1->hasDrives())
        startBrowsing();
    else
        browseWhenDrivesAreRead();
    FormCreate();
}

TForm1::~TForm1()
{
    delete m_verify; // stops a running walk and waits for it, before anything it reports to goes
    if (m_walking)
        QApplication::restoreOverrideCursor();
    window::setFailureReporter(nullptr);
}

QList<QLabel *> TForm1::dateLines() const
{
    return {ui->Label1, ui->Label2, ui->Label3};
}

QList<QWidget *> TForm1::browsingControls() const
{
    return {ui->DriveComboBox1, ui->DirectoryListBox1, ui->FileListBox1, ui->Edit1};
}

void TForm1::connectHandlers()
{
    const auto guarded = [](TForm1 *form, void (TForm1::*handler)()) {
        return [form, handler] { window::runGuarded([&] { (form->*handler)(); }); };
    };
    connect(ui->DriveComboBox1, &widgets::DriveComboBox::driveChanged, this,
            guarded(this, &TForm1::DriveComboBox1Change));
    connect(ui->DirectoryListBox1, &widgets::DirectoryListBox::directoryChanged, this,
            guarded(this, &TForm1::DriveComboBox1Change));
    connect(ui->FileListBox1, &widgets::FileListBox::fileClicked, this, guarded(this, &TForm1::FileListBox1Click));
    connect(ui->FileListBox1, &widgets::FileListBox::fileChanged, this, guarded(this, &TForm1::FileListBox1Change));
    connect(ui->Edit1, &QLineEdit::textChanged, this, guarded(this, &TForm1::Edit1Change));
    connect(ui->BBExec, &QPushButton::clicked, this, guarded(this, &TForm1::BBExecClick));
    connect(ui->BBVerif, &QPushButton::clicked, this, guarded(this, &TForm1::BBVerifClick));
    connect(ui->BBSupp, &QPushButton::clicked, this, guarded(this, &TForm1::BBSuppClick));
    connect(ui->BBRen, &QPushButton::clicked, this, guarded(this, &TForm1::BBRenClick));
    connect(ui->CheckBox1, &QCheckBox::clicked, this, guarded(this, &TForm1::CheckBox1Click));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->DriveComboBox1, &widgets::DriveComboBox::failed, this, &window::reportFailure);
    connect(ui->DirectoryListBox1, &widgets::DirectoryListBox::failed, this, &window::reportFailure);
    connect(ui->DirectoryListBox1, &widgets::DirectoryListBox::waitingChanged, this, &TForm1::showWaiting);
}

void TForm1::FormCreate()
{
    showDeleteConfirmation(true);
    if (ColorDepth() <= 8)
        return;
    window::look::setBackground(ui->centralwidget, window::look::HighColourWindow);
    ui->L_ListBox->setAutoFillBackground(false); // transparent: the window shows through
    for (QWidget *control : browsingControls())
        window::look::setBackground(control, window::look::HighColourControls);
}

// The activation step: the lists move to the current drive's root
// (moveToTheDrivesRoot) and today's date shows.
void TForm1::FormActivate()
{
    m_activationRan = true;
    if (ui->DriveComboBox1->hasDrives())
        moveToTheDrivesRoot(); // otherwise once they are read (startBrowsing)
    ui->Label4->setText(QStringLiteral("Date on your computer : ") + sys::formatDate(m_formats, QDate::currentDate()));
}

void TForm1::Efface_Labels()
{
    ui->Label1->clear();
    ui->Label2->clear();
    ui->Label3->clear();
}

void TForm1::DriveComboBox1Change()
{
    Efface_Labels();
}

void TForm1::Edit1Change()
{
    for (QWidget *control : std::initializer_list<QWidget *>{ui->BBExec, ui->BBSupp, ui->BBRen, ui->CheckBox1})
        control->setEnabled(ui->Edit1->text() != QLatin1String("*.*"));
}

void TForm1::FileListBox1Change()
{
    setHint(ui->FileListBox1,
            ui->FileListBox1->count() == 0 ? QStringLiteral("Click on a folder") : QStringLiteral("Click on a file"));
}

// The dates are read through the volume boundary; on a local disk they show
// before the click returns. A later click makes the answer to an earlier one
// moot.
void TForm1::FileListBox1Click()
{
    Efface_Labels();
    showSelectedDates();
}

// The date lines of the selected file, read again; a later click or reading
// makes the answer to an earlier one moot. One reading of dates is out at a
// time: the boundary refuses a second request of its kind on a drive while
// the first has not ended (so that a silent volume does not pile up
// threads), which would show "Unknown" for the row the user went on to on a
// slow volume or a loaded machine; the newest click is asked when the
// answer out comes.
void TForm1::showSelectedDates()
{
    ++m_clickNumber;
    if (!m_datesOut)
        askSelectedDates();
}

void TForm1::askSelectedDates()
{
    const unsigned click = m_clickNumber;
    const sys::ListedFolder folder = ui->FileListBox1->folder();
    const QByteArray name = ui->FileListBox1->selectedName();
    const auto showDates = [this, click](const sys::Reply<std::optional<sys::Win32FindData>> &reply) {
        m_datesOut = false;
        if (click != m_clickNumber) {
            askSelectedDates(); // the row the user went on to
            return;
        }
        const auto lines = filedates::DateLines(reply.isAnswer() ? reply.get() : std::nullopt, m_formats);
        ui->Label1->setText(lines[0]);
        ui->Label2->setText(lines[1]);
        ui->Label3->setText(lines[2]);
        window::look::fitFixedPitchLines(dateLines());
    };
    if (!folder.isKnown() || name.isEmpty()) {
        showDates(sys::Reply<std::optional<sys::Win32FindData>>::answered(std::nullopt));
        return;
    }
    m_datesOut = true;
    askVolume<std::optional<sys::Win32FindData>>(
        sys::VolumeRequest::ReadDates, [folder, name] { return sys::fileStampsIn(folder, name); }, showDates);
}

void TForm1::BBExecClick()
{
    const QByteArray fileName = ui->FileListBox1->fileInNameBox();
    if (fileName.isEmpty() || m_commandOut)
        return;
    m_commandOut = true;
    askVolume<sys::Done>(
        sys::VolumeRequest::CheckFolder,
        [folder = ui->FileListBox1->folder(), fileName, shell = m_shell] {
            filecmds::RunFile(folder, fileName, *shell);
            return sys::Done{};
        },
        [this](const sys::Reply<sys::Done> &reply) {
            m_commandOut = false;
            window::runGuarded([&] { reply.get(); });
        });
}

void TForm1::BBVerifClick()
{
    Efface_Labels();
    const QByteArray root = sys::driveRoot(ui->DirectoryListBox1->directory());
    if (root.isEmpty() || survey::isRefusedDrive(root[0])) {
        m_dialogs->message(sys::MessageKind::Error, report::HardDriveOnlyMessage, sys::Buttons::Ok);
        return;
    }
    walkStarted();
    m_verify->start(survey::SurveyArgs{root, m_drives.drives(), m_formats, sys::localUtcOffset, nullptr});
}

void TForm1::verifyFinished(const survey::SurveyOutcome &outcome)
{
    walkEnded();
    if (m_closeRequested)
        return;
    if (outcome.end == survey::SurveyEnd::Finished)
        window::showSurveyReport(outcome.survey, m_formats, *m_dialogs);
    else if (outcome.end == survey::SurveyEnd::NoSuchDrive) { // unmounted since it was shown
        QString text = sys::noSuchDriveText(outcome.survey.driveLetter);
        text[0] = text[0].toUpper(); // a box's text is a sentence; the prompt's follows "folvik: "
        m_dialogs->message(sys::MessageKind::Error, text, sys::Buttons::Ok);
    }
}

void TForm1::BBSuppClick()
{
    const QByteArray fileName = ui->FileListBox1->fileInNameBox();
    const filecmds::Entry entry = ui->FileListBox1->selectedIsLink() ? filecmds::Entry::Link : filecmds::Entry::File;
    if (m_commandOut
        || !filecmds::confirmDelete(fileName, m_confirm ? filecmds::Confirm::Yes : filecmds::Confirm::No, *m_dialogs,
                                    entry))
        return;
    changeFile([folder = ui->FileListBox1->folder(), fileName] { filecmds::deleteFile(folder, fileName); });
}

void TForm1::BBRenClick()
{
    const QByteArray fileName = ui->FileListBox1->fileInNameBox();
    if (m_commandOut)
        return;
    const auto answer = filecmds::askNewName(fileName, *m_dialogs);
    if (!answer)
        return;
    if (!answer->newName) {
        readFileListAgain(); // nothing but blanks: nothing renamed, the list read again all the same
        return;
    }
    changeFile([folder = ui->FileListBox1->folder(), fileName, newName = *answer->newName] {
        filecmds::renameFile(folder, fileName, newName);
    });
}

void TForm1::changeFile(std::function<void()> change)
{
    m_commandOut = true;
    askVolume<sys::Done>(
        sys::VolumeRequest::ChangeFile,
        [change = std::move(change)] {
            change();
            return sys::Done{};
        },
        [this](const sys::Reply<sys::Done> &reply) {
            m_commandOut = false;
            window::runGuarded([&] { fileChanged(reply); });
        });
}

// A volume that did not answer is not asked again for the list: that would
// wait as long. Otherwise the list shows the folder as it now is, and the
// failure box then says why a command failed.
void TForm1::fileChanged(const sys::Reply<sys::Done> &reply)
{
    try {
        reply.get();
    } catch (const sys::NotAnsweringError &) {
        throw;
    } catch (...) {
        readFileListAgain();
        throw;
    }
    readFileListAgain();
}

void TForm1::readFileListAgain()
{
    ui->FileListBox1->readAgain();
    Efface_Labels();
}

template<typename Answer>
void TForm1::askVolume(sys::VolumeRequest kind, std::function<Answer()> ask,
                       std::function<void(const sys::Reply<Answer> &)> answered)
{
    const auto later = std::make_shared<bool>(false); // set once askLater has returned without the answer
    const sys::Answered when = m_boundary.askLater<Answer>(kind, shownDrive(), this, std::move(ask),
                                                           [this, later, answered](const sys::Reply<Answer> &reply) {
                                                               if (*later) {
                                                                   --m_requestsOut;
                                                                   showWaiting();
                                                               }
                                                               answered(reply);
                                                           });
    if (when == sys::Answered::Later) {
        *later = true;
        ++m_requestsOut;
        showWaiting();
    }
}

// "Waiting for E:" in the status line and a busy cursor while a request or a
// change of folder waits on a volume, or while the drives are read; the
// window goes on meanwhile, but for another command on a file while one waits.
void TForm1::showWaiting()
{
    const QString waiting = waitingText();
    if (waiting == m_waitingShown)
        return;
    const bool wasWaiting = !m_waitingShown.isEmpty();
    m_waitingShown = waiting;
    if (!waiting.isEmpty()) {
        statusBar()->showMessage(waiting);
        ui->centralwidget->setCursor(Qt::BusyCursor);
    } else if (wasWaiting) {
        statusBar()->clearMessage();
        ui->centralwidget->unsetCursor();
    }
}

QString TForm1::waitingText() const
{
    if (!ui->DriveComboBox1->hasDrives())
        return QStringLiteral("Reading the drives...");
    if (m_requestsOut == 0 && !ui->DirectoryListBox1->isWaiting())
        return {};
    // The drive being opened, when a change of drive waits, else the one shown.
    const QByteArray entering = ui->DirectoryListBox1->enteringDirectory();
    const char drive = entering.isEmpty() ? shownDrive() : entering[0];
    return QStringLiteral("Waiting for %1:").arg(QChar::fromLatin1(drive));
}

char TForm1::shownDrive() const
{
    const QByteArray directory = ui->DirectoryListBox1->directory();
    return directory.isEmpty() ? '?' : directory[0];
}

void TForm1::CheckBox1Click()
{
    m_confirm = ui->CheckBox1->isChecked();
    window::look::setCheckBoxBackground(
        ui->CheckBox1, m_confirm ? window::look::ConfirmationOnBackground : window::look::ConfirmationOffBackground);
    showDeleteConfirmation(m_confirm);
}

int TForm1::ColorDepth() const
{
    return m_colorDepth();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    centreOnScreen();
    // Runs once, when the window is first shown and active; queued so that
    // the window is on screen first, with or without a window manager.
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        window::runGuarded([this] { FormActivate(); });
    });
}

void TForm1::centreOnScreen()
{
    if (const QScreen *screen = this->screen()) {
        const QSize frameExtra = frameGeometry().size() - size();
        const QSize fits =
            window::minimumWindowSize(designClientSize(), screen->availableGeometry().size() - frameExtra);
        setMinimumSize(fits);
        resize(size().boundedTo(screen->availableGeometry().size() - frameExtra).expandedTo(fits));
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // A running walk ends at its next entry, without a report.
    if (m_walking) {
        m_closeRequested = true;
        m_verify->stop();
    }
    QMainWindow::closeEvent(event);
}

void TForm1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        m_formats = sys::formatsFromLocale(QLocale::system());
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_activated)
        window::runGuarded([this] { readUnwatchedFolderAgain(); });
    QMainWindow::changeEvent(event);
}

void TForm1::enableUserInput(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{ui->DriveComboBox1, ui->DirectoryListBox1,
                                                             ui->FileListBox1, ui->Edit1, ui->BBVerif})
        control->setEnabled(enabled);
    if (enabled) {
        Edit1Change();
    } else {
        for (QWidget *control : std::initializer_list<QWidget *>{ui->BBExec, ui->BBSupp, ui->BBRen, ui->CheckBox1})
            control->setEnabled(false);
    }
}

void TForm1::walkStarted()
{
    m_walking = true;
    m_closeRequested = false;
    enableUserInput(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TForm1::walkEnded()
{
    QApplication::restoreOverrideCursor();
    enableUserInput(true);
    m_walking = false;
}

// Asked from the window's other source files.
template void TForm1::askVolume<qsizetype>(sys::VolumeRequest, std::function<qsizetype()>,
                                           std::function<void(const sys::Reply<qsizetype> &)>);
