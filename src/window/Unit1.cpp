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
#include "widgets/focusring.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>

namespace {

const QString ConfirmedHint = QStringLiteral("after confirmation");
const QString UnconfirmedHint = QStringLiteral("WITHOUT CONFIRMATION !!!");
// What a screen reader says of Delete: a sentence, where the hint is a fragment.
const QString ConfirmedDescription = QStringLiteral("Deletes the selected file after asking for confirmation.");
const QString UnconfirmedDescription = QStringLiteral("Deletes the selected file at once, without asking.");
constexpr int CaptionGap = 6; // pixels kept free between a widened control and its neighbour
const QSize DesignContentSize(479, 301); // the window's inside above the status bar, as designed

// The size grip is for the mouse alone (a keyboard resizes through the
// window manager): screen readers skip it rather than meet a control
// without a role.
class HiddenSizeGrip : public QAccessibleWidget
{
public:
    explicit HiddenSizeGrip(QWidget *grip) : QAccessibleWidget(grip) { }
    QAccessible::State state() const override
    {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.invisible = true;
        return shown;
    }
};

QAccessibleInterface *sizeGripAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String("QSizeGrip") || !object->isWidgetType())
        return nullptr;
    return new HiddenSizeGrip(static_cast<QWidget *>(object));
}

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

void TForm1::applyDesignLook()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(window::look::programIcon());
    setFont(window::look::windowFont());
    window::look::setBackground(ui->centralwidget, window::look::LowColourWindow);
    for (QLabel *line : dateLines())
        window::look::setBackground(line, window::look::InformationBackground);
    window::look::fitFixedPitchLines(dateLines());
    window::look::setBackground(ui->L_ListBox, window::look::InformationBackground);
    window::look::setBackground(ui->Label4, window::look::TodayBackground);
    window::look::setCheckBoxBackground(ui->CheckBox1, window::look::ConfirmationOnBackground);
    for (QWidget *control : browsingControls())
        window::look::setBackground(control, window::look::LowColourControls);
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui->BBExec->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    ui->BBVerif->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    ui->BBSupp->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ui->BBRen->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    for (QWidget *child : findChildren<QWidget *>())
        child->setToolTipDuration(window::look::HintDurationMs);
    // "Confirmation" needs a pixel or two more in this platform's fonts than
    // the layout gives it: the box may grow into the free space before Delete.
    window::look::growToFitCaption(ui->CheckBox1, ui->BBSupp->x() - CaptionGap);
    for (QWidget *control :
         std::initializer_list<QWidget *>{ui->CheckBox1, ui->BBExec, ui->BBVerif, ui->BBSupp, ui->BBRen, ui->BitBtn1})
        window::look::fitCaption(control);
    static const bool gripHidden = [] {
        QAccessible::installFactory(sizeGripAccessible);
        return true;
    }();
    Q_UNUSED(gripHidden)
    statusBar()->setSizeGripEnabled(true);
    if (auto *grip = statusBar()->findChild<QSizeGrip *>()) {
        grip->setAccessibleName(QStringLiteral("Size grip"));
        grip->setAccessibleDescription(QStringLiteral("Drag it to make the window larger or smaller."));
    }
    new widgets::FocusRing(ui->centralwidget);
}

// The controls sit in a scroll area: they follow the window when it grows
// (window/windowlayout.h), and scroll when a small screen makes the window
// smaller than its design.
void TForm1::growWithTheWindow()
{
    QWidget *content = takeCentralWidget();
    const QSize design = DesignContentSize;
    content->setMinimumSize(design);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ContentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // the controls take the focus, not their frame
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    setCentralWidget(scroll);
    new window::WindowLayout(content, design);
    resize(designClientSize());
}

// The design's content and the status bar as this platform draws it.
QSize TForm1::designClientSize() const
{
    return DesignContentSize + QSize(0, statusBar()->sizeHint().height());
}

// What a screen reader announces for each control. Controls with a hint are
// described by it, and their description follows the hint as it changes; the
// labels are named by their own text, which starts with what they show.
void TForm1::describeControls()
{
    struct Description {
        QWidget *control;
        QString name; // empty: the control's caption or text
        QString description; // empty: the control's hint
    };
    const Description descriptions[] = {
        {ui->DriveComboBox1, QStringLiteral("Drive"), QStringLiteral("The drive to browse")},
        {ui->DirectoryListBox1, QStringLiteral("Folders"),
         QStringLiteral("The current folder's path, then its sub-folders; Enter opens the highlighted folder")},
        {ui->FileListBox1, QStringLiteral("Files"),
         QStringLiteral("The current folder's files; Enter opens the selected file, Delete deletes it, F2 "
                        "renames it")},
        {ui->Edit1, QStringLiteral("File name"), QStringLiteral("The selected file's name, or *.* when none is")},
        {ui->BBExec, {}, QStringLiteral("Opens the selected file with the program set for its type, if there is one")},
        {ui->BBVerif, {}, QStringLiteral("Finds the day of the last virus scan of the drive shown")},
        {ui->BBSupp, {}, ConfirmedDescription},
        {ui->BBRen, {}, QStringLiteral("Gives the selected file a new name")},
        {ui->CheckBox1, {}, QStringLiteral("When ticked, Delete asks before it deletes")},
        {ui->BitBtn1, {}, QStringLiteral("Closes the window")},
        {ui->StatusBar1, QStringLiteral("Status"), QStringLiteral("What Verify is reading")},
        {ui->L_ListBox, {}, QStringLiteral("The current folder")},
        {ui->Label1, {}, QStringLiteral("When the selected file was created")},
        {ui->Label2, {}, QStringLiteral("When the selected file was last written")},
        {ui->Label3, {}, QStringLiteral("When the selected file was last read")},
        {ui->Label4, {}, QStringLiteral("Today's date on this computer")},
    };
    for (const Description &each : descriptions) {
        if (!each.name.isEmpty())
            each.control->setAccessibleName(each.name);
        setDescription(each.control, each.description.isEmpty() ? each.control->toolTip() : each.description);
    }
}

// The hints are the design's short texts; what a screen reader announces as
// a control's description is a sentence of its own (describeControls).
void TForm1::setHint(QWidget *control, const QString &hint)
{
    control->setToolTip(hint);
}

void TForm1::setDescription(QWidget *control, const QString &description)
{
    control->setAccessibleDescription(description.endsWith(u'.') ? description : description + u'.');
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
    setHint(ui->BBSupp, ConfirmedHint);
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
    setHint(ui->BBSupp, m_confirm ? ConfirmedHint : UnconfirmedHint);
    setDescription(ui->BBSupp, m_confirm ? ConfirmedDescription : UnconfirmedDescription);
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
