// SPDX-License-Identifier: GPL-3.0-or-later
// How the window presents itself: the design's colours, icons and captions
// on this platform, how it grows and scrolls, and what a screen reader hears
// of each control, Delete's hint and description following the
// confirmation box.
#include "Unit1.h"

#include "ui_Unit1.h"

#include "window/windowlayout.h"
#include "window/windowlook.h"

#include "widgets/focusring.h"

#include <QAccessibleWidget>
#include <QScrollArea>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>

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

} // namespace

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
        {ui->BBRen, {}, QStringLiteral("Gives the selected file a new name")},
        {ui->CheckBox1, {}, QStringLiteral("When ticked, Delete asks before it deletes")},
        {ui->BitBtn1, {}, QStringLiteral("Closes the window")},
        {ui->StatusBar1, QStringLiteral("Status"),
         QStringLiteral("What Verify is reading, a volume the window waits for, or a folder or drive that went away")},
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

void TForm1::showDeleteConfirmation(bool confirmed)
{
    setHint(ui->BBSupp, confirmed ? ConfirmedHint : UnconfirmedHint);
    setDescription(ui->BBSupp, confirmed ? ConfirmedDescription : UnconfirmedDescription);
}
