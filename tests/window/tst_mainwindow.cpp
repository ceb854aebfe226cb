// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, driven through its controls as a user drives it.
#include "report/rankedreport.h"
#include "support/envguard.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/loopgapwatch.h"
#include "support/silentfusemount.h"
#include "support/tempdrive.h"
#include "sys/currentdir.h"
#include "sys/errortext.h"
#include "widgets/directorylistbox.h"
#include "widgets/drivecombobox.h"
#include "widgets/filelistbox.h"
#include "window/Unit1.h"
#include "window/surveychart.h"
#include "window/tooltipstyle.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QWheelEvent>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

using testsupport::contrast;
using testsupport::DarkPalette;
using testsupport::FakeDialogs;
using testsupport::FakeShell;
using testsupport::Fixture;
using testsupport::paris;
using testsupport::rowsOf;
using testsupport::SilenceWatchdog;
using testsupport::SilentFuseMount;
using testsupport::TempDrive;

namespace {

// A survey that reaches one entry and then waits until it is asked to stop,
// so that the window can be checked in the middle of a walk.
survey::SurveyOutcome surveyUntilStopped(const survey::SurveyArgs &args)
{
    // The drive path ends in a backslash, so for T: the entry reads T:\sub\b.txt, the text
    // startHeldVerify waits for in the status line.
    args.control->postProgress(args.drivePath + "sub\\b.txt", 1);
    // Returns only after a stop request, so a test that starts this survey must stop it, close the
    // window or destroy it; otherwise the walk's thread stays in this loop.
    while (!args.control->stopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {survey::SurveyEnd::Stopped, {}};
}

// Clicks Verify with a survey that waits, and checks the busy window.
void startHeldVerify(const Fixture &f)
{
    // Leaves the window in the middle of a walk and is meant for a fixture built with
    // surveyUntilStopped. A survey that ended by itself could finish before the checks on the busy
    // state.
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QTest::mouseClick(f.control<QPushButton>("BBVerif"), Qt::LeftButton);
    QVERIFY(f.form->isWalking());
    // Whatever could change the folder, the drive or the file is locked for the length of the
    // walk, so that the walk and the window keep to one drive.
    QVERIFY(!f.dirs()->isEnabled() && !f.files()->isEnabled() && !f.control<QWidget>("DriveComboBox1")->isEnabled()
            && !f.control<QWidget>("Edit1")->isEnabled() && !f.control<QWidget>("BBVerif")->isEnabled()
            && f.fileCommandsDisabled());
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QVERIFY(f.control<QProgressBar>("VerifyProgress")->isVisible());
    QVERIFY(f.control<QPushButton>("VerifyStop")->isVisible());
    // The entry is reported from the walk's side and reaches the status line through the event
    // loop, so this check tries again, while those above must hold right after the click.
    QTRY_COMPARE(f.form->statusBar()->currentMessage(), QStringLiteral("T:\\sub\\b.txt"));
}

// The window as it was before Verify, the walk ended without a report.
void checkEndedWithoutReport(const Fixture &f)
{
    // Waits for the walk to end and then expects all that startHeldVerify found changed to be put
    // back. No message may have come: a walk that was stopped has nothing to report.
    QTRY_VERIFY(!f.form->isWalking());
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(f.control<QPushButton>("BBVerif")->isEnabled());
    QVERIFY(f.files()->isEnabled() && f.dirs()->isEnabled());
    QVERIFY(!f.control<QProgressBar>("VerifyProgress")->isVisible());
    QVERIFY(!f.control<QPushButton>("VerifyStop")->isVisible());
    QVERIFY(f.form->statusBar()->currentMessage().isEmpty());
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void waitingNamesTheDriveBeingOpened();
    void layoutAndStartState();
    void hintsShowAfterHalfASecondForTwoAndAHalf();
    void selectionGestures_data();
    void selectionGestures();
    void tabThenDownSelectsTheFirstFile();
    void everyTabStopShowsItsFocus();
    void keyboardAloneOpensAFolderAndDeletesAFile();
    void readsTheSameUnderADarkTheme();
    void controlsAnnounceThemselves();
    void lookOfRowsCaptionsAndDateLines();
    void startFolderThatCannotBeListedStartsAtTheRoot();
    void noFailureBoxBeforeTheWindowIsShown();
    void activationMovesToTheRootOnlyFromBelowIt();
    void clickFillsDateLinesNameBoxAndEnablesCommands();
    void keyboardNavigationRefreshesTheLines();
    void clickWithoutSelectionChangeRefreshesLinesOnly();
    void typingInTheNameBoxFollowsTheEnablingRule();
    void directoryAndDriveChangesClearTheLines();
    void colourSchemes_data();
    void colourSchemes();
    void fileListHints();
    void directoryThatCannotBeEnteredShowsTheStopBox();
    void fileRemovedSinceListingGivesUnknownLines();
    void dateLinesShowTheFileOfTheFolderShown_data();
    void dateLinesShowTheFileOfTheFolderShown();
    void shownDriveCanBeUnmountedAndIsDropped();
    void windowGoesOnWhileAVolumeIsSilent_data();
    void windowGoesOnWhileAVolumeIsSilent();
    void nameThatIsNotUtf8IsShownAndDated();
    void namesWithABackslashAreDatedDeletedAndRenamed_data();
    void namesWithABackslashAreDatedDeletedAndRenamed();
    void linksOpenWhereTheyLeadAndDeleteOnlyThemselves();
    void selectedRowIsHighlightedAndInView_data();
    void selectedRowIsHighlightedAndInView();
    void greyedCaptionsStayReadable();
    void deleteWithAndWithoutConfirmation();
    void cancelledDeleteChangesNothing();
    void renameThroughTheWindow();
    void executeOpensTheSelectedFile();
    void executeReportsAFileNoApplicationOpens();
    void verifyReportsAndRestoresTheWindow();
    void verifyRefusesDriveA();
    void verifyOfADriveGoneSaysSo();
    void closingDuringVerifyEndsTheWalkWithoutReport();
    void stopOrEscapeEndsTheWalkWithoutReport_data();
    void stopOrEscapeEndsTheWalkWithoutReport();
    void destroyingTheWindowDuringVerifyStopsTheWalk();
    void failedSurveyIsReportedAndRestoresTheWindow();
};

// Picking a drive whose volume does not answer while the lists still show
// another one: the status line names the drive being opened, not the one
// shown, and the box that ends the wait names it too.
void TestMainWindow::waitingNamesTheDriveBeingOpened()
{
    // Tests that need a FUSE volume are skipped and not failed where the device or the right to
    // mount is missing, since that says nothing about the window.
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("no /dev/fuse here to stand in for a volume that no longer answers");
    TempDrive other('U');
    // Mounted over the whole of U:, so that any question about that drive stays without an answer
    // until the connection is closed.
    SilentFuseMount silent(other.host());
    if (!silent.isMounted())
        QSKIP("mounting a FUSE volume needs CAP_SYS_ADMIN");
    // The short answer limit of 1500 ms keeps the test quick; the box that ends the wait is due
    // after it.
    Fixture f(other.table(), {}, std::chrono::milliseconds(1500));
    QCOMPARE(f.dirs()->directory().left(2), QByteArray("T:"));
    SilenceWatchdog watchdog(silent);
    auto *selector = f.control<widgets::DriveComboBox>("DriveComboBox1");
    // The selector keeps the drive letter as an int in each row's data, so the row is looked up by
    // that and not by the text shown.
    const int row = selector->findData(int('U'));
    QVERIFY(row >= 0);
    selector->setCurrentIndex(row);
    // setCurrentIndex changes the row but does not emit activated(), which QComboBox reserves for
    // a choice by the user. The signal is therefore sent by hand.
    emit selector->activated(row); // as a pick in the open list
    // The limit of 1000 ms is shorter than the answer limit of 1500 ms, so the text has to appear
    // while the window is still waiting and not with the failure.
    QTRY_COMPARE_WITH_TIMEOUT(f.form->statusBar()->currentMessage(), QStringLiteral("Waiting for U:"), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.dialogs.messages.isEmpty(), 5000);
    QCOMPARE(f.dialogs.messages.last().text, QStringLiteral("Erreur E/S 21. Le lecteur U: ne répond pas."));
    // The failed opening must leave the lists on the drive they showed before, since nothing of U:
    // was ever read.
    QCOMPARE(f.dirs()->directory().left(2), QByteArray("T:"));
    QVERIFY(!watchdog.stop());
    // Closing the connection ends the requests still held by the volume. The two waits below let
    // them drain before the mount, the window and the drives are destroyed.
    silent.closeConnection();
    QTRY_VERIFY(f.boundary.requestsAwaitingAnswer() == 0);
    QTRY_VERIFY(!f.boundary.isWaiting(sys::VolumeRequest::ListFolder, 'U'));
}

void TestMainWindow::layoutAndStartState()
{
    Fixture f;
    QCOMPARE(f.form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(f.form->windowTitle(), QStringLiteral("FOLVIK  1.2"));
    // The design has no minimise button, so the flag must be missing from the window's flags.
    QVERIFY(!(f.form->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("*.*"));
    QCOMPARE(f.control<QPushButton>("BitBtn1")->text(), QStringLiteral("&Fermer"));
    QCOMPARE(f.control<QPushButton>("BBSupp")->toolTip(), QStringLiteral("after confirmation"));
    QCOMPARE(f.control<QPushButton>("BBVerif")->toolTip(), QStringLiteral("the date of last virus detection"));
    QCOMPARE(f.control<QPushButton>("BBExec")->toolTip(), QStringLiteral("if an association with a program exists"));
    QCOMPARE(f.control<QLabel>("Label1")->geometry(), QRect(163, 33, 311, 16));
    QCOMPARE(f.files()->geometry(), QRect(8, 144, 145, 148));
    QVERIFY(f.control<QCheckBox>("CheckBox1")->isChecked());
    QVERIFY(f.fileCommandsDisabled());
    QVERIFY2(f.dateLinesEmpty(), "the lines are empty when the window is first shown");
    // Until activation fills in the date, the label shows its own name as text. The window has not
    // been shown here, so this is the state before that step.
    QCOMPARE(f.text("Label4"), QStringLiteral("Label4"));
    // Hidden files stay out; the order ignores case.
    QCOMPARE(rowsOf(f.files()), (QStringList{"A.exe", "b.txt", "c.txt"}));
    QCOMPARE(f.text("L_ListBox"), QStringLiteral("T:\\sub"));
    QVERIFY2(QFile::exists(QStringLiteral(":/folvik/icons/org.folvik.Folvik-32.png")), "the icon is linked in");
    QVERIFY(!f.form->windowIcon().availableSizes().isEmpty());

    // Tab order follows the layout.
    QWidget *expected[] = {f.control<QWidget>("DriveComboBox1"), f.dirs(), f.files(), f.control<QWidget>("BitBtn1"),
                           f.control<QWidget>("Edit1")};
    // Compares the four neighbouring pairs. A control may have an inner widget that comes next in
    // the chain; the second condition lets one through if its parent is the control just left.
    for (int i = 0; i + 1 < 5; ++i)
        QCOMPARE(expected[i]->nextInFocusChain() == expected[i + 1]
                     || expected[i]->nextInFocusChain()->parentWidget() == expected[i],
                 true);
}

void TestMainWindow::hintsShowAfterHalfASecondForTwoAndAHalf()
{
    // The timing is installed as a style for the whole application and not for this window, which
    // is why it is in place before the fixture is made.
    window::installHintTiming(); // as the program does before it makes its window
    Fixture f;
    for (const char *name : {"BBVerif", "BBSupp", "FileListBox1", "CheckBox1"}) {
        QWidget *control = f.control<QWidget>(name);
        // Asked of the application's style and then of the control's own. Qt uses the style of the
        // widget under the pointer, so a control with another style would keep another delay.
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, control), 500);
        QCOMPARE(control->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, control), 500);
        QCOMPARE(control->toolTipDuration(), 2500);
    }
    // The style in use stays underneath.
    const auto *installed = qobject_cast<QProxyStyle *>(QApplication::style());
    // The timing is a proxy that changes this one hint and passes the rest on, so the base style
    // must still be the one the program looks like.
    QVERIFY(installed);
    QCOMPARE(installed->baseStyle()->name(), QStringLiteral("fusion"));
}

namespace {

// The ways of changing the selection, each carried out in the switch of selectionGestures.
// ReadAgain and TypedNameOfAnotherFile stand apart: neither is a click or a key in the list, and
// their rows expect no "click" event.
enum class Gesture {
    Click,
    Drag,
    ControlClickOnSelected,
    ControlSpaceOnSelected,
    EndKey,
    HomeKey,
    PageDown,
    TypeAhead,
    ReadAgain,
    TypedNameOfAnotherFile,
};

// Records the file list's click and change events and the name box's changes, in order.
QStringList *recordEvents(Fixture &f)
{
    // The list lives until the form is destroyed, when the last connection deletes it. The caller
    // may read it as long as the fixture's window exists and must not delete it.
    auto *events = new QStringList;
    QObject::connect(f.files(), &widgets::FileListBox::fileClicked, f.form.get(), [events] { *events << "click"; });
    // Three signals write into one list, so their order can be compared as well as their number.
    // Call this after the preparing clicks, or those would be recorded too.
    QObject::connect(f.control<QLineEdit>("Edit1"), &QLineEdit::textChanged, f.form.get(),
                     [events] { *events << "name"; });
    QObject::connect(f.files(), &widgets::FileListBox::fileChanged, f.form.get(), [events] { *events << "change"; });
    QObject::connect(f.form.get(), &QObject::destroyed, [events] { delete events; });
    return events;
}

QPoint centreOfRow(const Fixture &f, const QString &name)
{
    // The name must be in the list: rowOf gives -1 for an unknown name, the index is then invalid
    // and its rectangle empty, and a click there would miss.
    return f.files()->visualRect(f.files()->model()->index(f.files()->rowOf(name), 0)).center();
}

} // namespace

Q_DECLARE_METATYPE(Gesture)

// Every way of changing the highlighted file, starting with A.exe selected
// and Confirmation off: the name box, the date lines and the enabled state
// follow at once, and Delete removes the file the name box names, or nothing.
void TestMainWindow::selectionGestures_data()
{
    // The last column names the file that Delete must remove, and an empty one means that the
    // three files stay. It differs from the name box where the box and the selection disagree.
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QString>("nameBox");
    QTest::addColumn<QString>("modifiedLine");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("deleted");

    const QString lineOfA = QStringLiteral(" Modified      : Saturday  10/10/1998 14:22:00");
    const QString lineOfB = QStringLiteral(" Modified      : Tuesday   01/12/2026");
    const QString lineOfC = QStringLiteral(" Modified      : Monday    01/01/2001 09:30:00");
    const QString unknown = QStringLiteral(" Modified      : Unknown");
    // The order a change of selection must keep: the click first, then the name box, and the
    // change event last, when the box already holds the new name.
    const QStringList followed{"click", "name", "change"};
    QTest::newRow("click") << Gesture::Click << "c.txt" << lineOfC << followed << "c.txt";
    QTest::newRow("press on one row, release on another") << Gesture::Drag << "c.txt" << lineOfC << followed << "c.txt";
    // Taking the selection away is still a click for the window, so the date lines are written
    // anew and read Unknown, while the name box falls back to the mask.
    QTest::newRow("control-click deselects")
        << Gesture::ControlClickOnSelected << "*.*" << unknown << followed << QString();
    QTest::newRow("control-space deselects")
        << Gesture::ControlSpaceOnSelected << "*.*" << unknown << followed << QString();
    QTest::newRow("End") << Gesture::EndKey << "c.txt" << lineOfC << followed << "c.txt";
    QTest::newRow("Home from the last row") << Gesture::HomeKey << "A.exe" << lineOfA << followed << "A.exe";
    QTest::newRow("Page Down") << Gesture::PageDown << "c.txt" << lineOfC << followed << "c.txt";
    QTest::newRow("type-ahead") << Gesture::TypeAhead << "b.txt" << lineOfB << followed << "b.txt";
    // A fresh reading is no click: the events begin with the name box. The line of dates has no
    // expected value here and is not compared.
    QTest::newRow("list read again") << Gesture::ReadAgain << "*.*" << QString() << QStringList{"name", "change"}
                                     << QString();
    // The box names b.txt while A.exe stays selected. The commands are enabled, as the text is not
    // the mask, but Delete must remove neither of the two files.
    QTest::newRow("name box typed: commands act on nothing")
        << Gesture::TypedNameOfAnotherFile << "b.txt" << lineOfA << QStringList{"name"} << QString();
}

void TestMainWindow::selectionGestures()
{
    QFETCH(Gesture, gesture);
    QFETCH(QString, nameBox);
    QFETCH(QString, modifiedLine);
    QFETCH(QStringList, events);
    QFETCH(QString, deleted);

    Fixture f;
    // 1 January 2001 was a Monday, which gives the third expected line. The name of the day is
    // padded to ten characters, so the dates stand in one column.
    f.drive.setTimes("sub/c.txt", paris(2001, 1, 1, 9, 30), paris(2001, 1, 1, 9, 30));
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.dirs()->setDirectory("T:\\sub");
    f.clickFile(QStringLiteral("A.exe"));
    // One click unticks the box. The deletion at the end then runs without a question, and the
    // empty message list can be checked.
    QTest::mouseClick(f.control<QCheckBox>("CheckBox1"), Qt::LeftButton);
    QVERIFY(!f.form->confirm());
    // Home from the first row would change nothing and send no change event, so this gesture
    // starts from the last file.
    if (gesture == Gesture::HomeKey)
        f.clickFile(QStringLiteral("c.txt"));
    f.files()->setFocus();
    // Connected after the preparing clicks, so that the list holds the gesture's events alone.
    QStringList *recorded = recordEvents(f);
    QWidget *viewport = f.files()->viewport();

    switch (gesture) {
    case Gesture::Click:
        f.clickFile(QStringLiteral("c.txt"));
        break;
    case Gesture::Drag:
        QTest::mousePress(viewport, Qt::LeftButton, {}, centreOfRow(f, QStringLiteral("A.exe")));
        QTest::mouseMove(viewport, centreOfRow(f, QStringLiteral("b.txt")));
        QTest::mouseMove(viewport, centreOfRow(f, QStringLiteral("c.txt")));
        // The name box follows the pointer during the drag; it does not wait for the button to be
        // released.
        QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("c.txt")); // before the release
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOfRow(f, QStringLiteral("c.txt")));
        break;
    case Gesture::ControlClickOnSelected:
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centreOfRow(f, QStringLiteral("A.exe")));
        break;
    case Gesture::ControlSpaceOnSelected:
        QTest::keyClick(f.files(), Qt::Key_Space, Qt::ControlModifier);
        break;
    case Gesture::EndKey:
        QTest::keyClick(f.files(), Qt::Key_End);
        break;
    case Gesture::HomeKey:
        QTest::keyClick(f.files(), Qt::Key_Home);
        break;
    case Gesture::PageDown:
        QTest::keyClick(f.files(), Qt::Key_PageDown);
        break;
    case Gesture::TypeAhead:
        QTest::keyClick(f.files(), Qt::Key_B);
        break;
    case Gesture::ReadAgain:
        f.files()->readAgain();
        break;
    case Gesture::TypedNameOfAnotherFile:
        // setText changes the box without touching the list, which is how a name typed by the user
        // comes to differ from the selected file.
        f.control<QLineEdit>("Edit1")->setText(QStringLiteral("b.txt"));
        break;
    }
    f.settle();

    // The drag passes b.txt on its way, and that row brings events of its own. Only the last three
    // belong to c.txt, so the rest are left out of the comparison.
    if (gesture == Gesture::Drag) // a press, moves and a release: each row passed is followed
        QCOMPARE(recorded->mid(recorded->size() - 3), events);
    else
        QCOMPARE(*recorded, events);
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), nameBox);
    if (gesture != Gesture::ReadAgain)
        QCOMPARE(f.text("Label2"), modifiedLine);
    // With these rows the commands follow the text of the name box alone: the mask "*.*" disables
    // them and another text enables them, whatever is selected.
    QCOMPARE(f.fileCommandsEnabled(), nameBox != QLatin1String("*.*"));
    QCOMPARE(f.fileCommandsDisabled(), nameBox == QLatin1String("*.*"));

    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    f.settle();
    // Looks at all three files and not just the one expected, so a deletion that hits the wrong
    // file fails as well as one that does nothing.
    for (const char *name : {"A.exe", "b.txt", "c.txt"}) {
        const bool gone = !testsupport::exists(f.drive.host(QByteArray("sub/") + name));
        // With an empty expected name the comparison is false for each file, so none of them may
        // be gone.
        QCOMPARE(gone, deleted == QLatin1String(name));
    }
    QVERIFY2(f.dialogs.messages.isEmpty(), "Confirmation is off");
}

void TestMainWindow::tabThenDownSelectsTheFirstFile()
{
    Fixture f;
    QVERIFY(f.showActive());
    f.dirs()->setDirectory("T:\\sub");
    f.settle();
    // The path begins in the folder list, so one Tab must reach the file list. Arriving there
    // selects nothing yet, which the mask in the name box shows.
    f.dirs()->setFocus();
    QTest::keyClick(f.dirs(), Qt::Key_Tab);
    QVERIFY(f.files()->hasFocus());
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("*.*"));
    // With no row current, the first Down must land on row 0. The second Down below goes on to row
    // 1, so neither press may skip a file.
    QTest::keyClick(f.files(), Qt::Key_Down);
    f.settle();
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("A.exe"));
    QCOMPARE(f.files()->FileName(), QByteArray("T:\\sub\\A.exe"));
    QTest::keyClick(f.files(), Qt::Key_Down);
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("b.txt"));
}

// Each control that Tab reaches looks different while it has the focus:
// the lists too, also the file list with no file selected.
void TestMainWindow::everyTabStopShowsItsFocus()
{
    Fixture f;
    QVERIFY(f.showActive());
    f.dirs()->setDirectory("T:\\sub");
    f.control<QWidget>("BBVerif")->setFocus();
    QSet<QWidget *> seen;
    for (int tabs = 0; tabs < 20; ++tabs) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        if (seen.contains(focused))
            break;
        seen.insert(focused);
        // The same control is drawn twice, with the focus and without it, and the two pictures
        // must differ. Nothing else changes in between, so a difference comes from the focus.
        const QImage withFocus = focused->grab().toImage();
        f.control<QWidget>("Label4")->setFocus(); // a label: it shows nothing either way
        focused->clearFocus();
        const QImage withoutFocus = focused->grab().toImage();
        // The focus goes back to the control before the next Tab, which would otherwise go on from
        // another place; the reason given is that of a Tab, as some styles draw the focus only
        // then.
        focused->setFocus(Qt::TabFocusReason);
        QVERIFY2(withFocus != withoutFocus, qPrintable(focused->objectName()));
    }
    QVERIFY(seen.contains(f.files()) && seen.contains(f.dirs()));
    // The round went through the file list without selecting a file, so its picture with the focus
    // was indeed that of a list with no selection.
    QCOMPARE(f.files()->currentRow(), -1);
}

// Without a mouse: Enter opens a folder, Tab reaches the file list and then
// Delete, Space presses it.
void TestMainWindow::keyboardAloneOpensAFolderAndDeletesAFile()
{
    Fixture f("");
    // The lowest folder gets one file, so that Down has a single row to land on and the name
    // expected below is certain.
    f.drive.makeFile("sub/inner/only.txt");
    QVERIFY(f.showActive());
    f.settle();
    f.dirs()->setFocus();
    QTest::keyClick(f.dirs(), Qt::Key_End); // the last sub-folder: "sub"
    QTest::keyClick(f.dirs(), Qt::Key_Return);
    f.settle();
    QCOMPARE(f.dirs()->directory(), QByteArray("T:\\sub"));
    QTest::keyClick(f.dirs(), Qt::Key_End); // "inner"
    QTest::keyClick(f.dirs(), Qt::Key_Return);
    f.settle();
    QCOMPARE(f.dirs()->directory(), QByteArray("T:\\sub\\inner"));
    QTest::keyClick(f.dirs(), Qt::Key_Tab);
    QVERIFY(f.files()->hasFocus());
    QTest::keyClick(f.files(), Qt::Key_Down);
    f.settle();
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("only.txt"));
    auto *deleteButton = f.control<QPushButton>("BBSupp");
    // Goes on with Tab until Delete has the focus, ten steps at most. The comparison after the
    // loop fails if the button was not reached.
    for (int tabs = 0; tabs < 10 && QApplication::focusWidget() != deleteButton; ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), deleteButton);
    QTest::keyClick(deleteButton, Qt::Key_Space);
    f.settle();
    // No answer was queued for this question, so the deletion rests on what FakeDialogs answers by
    // itself.
    QCOMPARE(f.dialogs.messages.last().text, QStringLiteral("Do you really want to delete : T:\\sub\\inner\\only.txt"));
    QVERIFY(!testsupport::exists(f.drive.host("sub/inner/only.txt")));
}

// A dark desktop theme gives white text; every control the window paints
// light must bring its own dark text, in both colour schemes.
void TestMainWindow::readsTheSameUnderADarkTheme()
{
    // Made before the windows, so that their controls take up the dark palette while they are
    // being built, as they would on a dark desktop.
    const DarkPalette dark;
    for (const int depth : {8, 32}) {
        Fixture f("sub", depth);
        f.clickFile(QStringLiteral("b.txt"));
        // Compares the two colours as the control's own palette resolves them. A control that sets
        // its background but not its text would inherit white text here and fall below the ratio.
        const auto check = [&](const char *name, QPalette::ColorRole text, QPalette::ColorRole background) {
            const QPalette palette = f.control<QWidget>(name)->palette();
            const double ratio = contrast(palette.color(text), palette.color(background));
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1 at depth %2: contrast %3").arg(name).arg(depth).arg(ratio)));
        };
        for (const char *label : {"Label1", "Label2", "Label3", "Label4", "L_ListBox"})
            check(label, QPalette::WindowText, QPalette::Window);
        // The button roles are checked along with the text roles, because a control may draw parts
        // of itself, the arrow of the drive box for one, in those colours.
        for (const char *control : {"DriveComboBox1", "DirectoryListBox1", "FileListBox1", "Edit1"}) {
            check(control, QPalette::Text, QPalette::Base);
            check(control, QPalette::ButtonText, QPalette::Button);
        }
        check("CheckBox1", QPalette::WindowText, QPalette::Window);
        check("CheckBox1", QPalette::Text, QPalette::Base); // the tick in its square
        // Unticking changes the box's background to another colour, so its caption and its tick
        // are measured a second time in that state.
        QTest::mouseClick(f.control<QCheckBox>("CheckBox1"), Qt::LeftButton);
        check("CheckBox1", QPalette::WindowText, QPalette::Window);
        check("CheckBox1", QPalette::Text, QPalette::Base);
    }
}

// Each control has a name and a description a screen reader can announce;
// a hint, where there is one, is the description, and follows its changes.
void TestMainWindow::controlsAnnounceThemselves()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    // Gives an empty text when a control has no accessible interface, so the checks on the names
    // fail with the control's name instead of ending the program.
    const auto text = [&](const char *name, QAccessible::Text kind) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(f.control<QWidget>(name));
        return accessible ? accessible->text(kind) : QString();
    };
    for (const char *name :
         {"DriveComboBox1", "DirectoryListBox1", "FileListBox1", "Edit1", "BBExec", "BBVerif", "BBSupp", "BBRen",
          "CheckBox1", "BitBtn1", "StatusBar1", "L_ListBox", "Label1", "Label2", "Label3", "Label4"}) {
        QVERIFY2(!text(name, QAccessible::Name).isEmpty(), name);
        // Descriptions are sentences, not the hints' fragments.
        const QString description = text(name, QAccessible::Description);
        QVERIFY2(description.endsWith(u'.') && description.at(0).isUpper(), qPrintable(description));
    }
    // The grip is found by its type, as the status bar makes it itself and it is no control of the
    // design.
    QWidget *grip = f.form->statusBar()->findChild<QSizeGrip *>();
    QVERIFY(grip);
    QCOMPARE(QAccessible::queryAccessibleInterface(grip)->text(QAccessible::Name), QStringLiteral("Size grip"));
    // The caption is "&Fermer". The mark for the shortcut must not be read out, so the name comes
    // without it.
    QCOMPARE(text("BitBtn1", QAccessible::Name), QStringLiteral("Fermer"));
    QCOMPARE(text("Label2", QAccessible::Name), QStringLiteral(" Modified      : Tuesday   01/12/2026"));
    QCOMPARE(text("BBVerif", QAccessible::Description),
             QStringLiteral("Finds the day of the last virus scan of the drive shown."));
    QCOMPARE(text("BBSupp", QAccessible::Description),
             QStringLiteral("Deletes the selected file after asking for confirmation."));
    // The hint of the Delete button changes with the Confirmation box, and the spoken description
    // has to change with it, or a screen reader would promise a question that does not come.
    QTest::mouseClick(f.control<QCheckBox>("CheckBox1"), Qt::LeftButton);
    QCOMPARE(text("BBSupp", QAccessible::Description),
             QStringLiteral("Deletes the selected file at once, without asking."));
    QCOMPARE(f.control<QWidget>("BBSupp")->toolTip(), QStringLiteral("WITHOUT CONFIRMATION !!!"));
    QCOMPARE(text("DriveComboBox1", QAccessible::Name), QStringLiteral("Drive"));
    // A combo box announces its row as a value, apart from its name: the name stays "Drive" and
    // the value follows the choice.
    QCOMPARE(text("DriveComboBox1", QAccessible::Value),
             f.control<widgets::DriveComboBox>("DriveComboBox1")->currentText());
}

void TestMainWindow::lookOfRowsCaptionsAndDateLines()
{
    Fixture f;
    // Both lists use the same fixed row height, so the number of rows that fit their frames does
    // not vary with the font.
    QCOMPARE(f.files()->sizeHintForRow(0), 16);
    QCOMPARE(f.dirs()->sizeHintForRow(0), 16);
    const int verifySize = f.control<QWidget>("BBVerif")->font().pixelSize();
    QCOMPARE(f.control<QWidget>("BitBtn1")->font().pixelSize(), verifySize);
    for (const char *name : {"BBExec", "BBSupp", "BBRen", "CheckBox1"})
        QVERIFY2(f.control<QWidget>(name)->font().pixelSize() == verifySize, name);

    // The Confirmation square stands out from the box's colour, ticked or not.
    auto *confirmation = f.control<QCheckBox>("CheckBox1");
    f.clickFile(QStringLiteral("A.exe"));
    // Two clicks, with the colours measured before each: once ticked and once unticked. The second
    // click leaves the box as it began.
    for (int state = 0; state < 2; ++state) {
        const QPalette palette = confirmation->palette();
        QVERIFY(palette.color(QPalette::Base) != palette.color(QPalette::Window));
        QVERIFY(contrast(palette.color(QPalette::Text), palette.color(QPalette::Base)) >= 4.5); // the tick
        QTest::mouseClick(confirmation, Qt::LeftButton);
    }

    // The longest date lines fit their labels whole.
    for (const char *name : {"Label1", "Label2", "Label3"}) {
        const QLabel *line = f.control<QLabel>(name);
        // The length 46 is that of a full line: 17 characters up to the date, as in " Modified
        // : ", ten for the day, ten for the date, a space and eight for the time. A shorter line
        // would prove little about the width.
        QVERIFY(line->text().size() >= 46);
        QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width(), name);
        // The captions and days are padded with spaces, so the columns line up only in a font of
        // fixed pitch. Either the font asks for one or the font really used is one.
        QVERIFY(line->font().fixedPitch() || QFontInfo(line->font()).fixedPitch());
    }
}

// A folder that can be entered but not listed: the window starts at its
// drive's root and shows no failure box.
void TestMainWindow::startFolderThatCannotBeListedStartsAtTheRoot()
{
    testsupport::PinnedDates dates;
    TempDrive drive;
    drive.makeDir("locked");
    // The drive's own folder is opened to other users, as the part below runs without privileges
    // and must be able to pass through it.
    QVERIFY(chmod(drive.host().constData(), 0755) == 0);
    // Mode 0111 allows a folder to be entered but not read, so chdir succeeds and a listing fails.
    // Root is not held back by such bits, hence runUnprivileged.
    QVERIFY(chmod(drive.host("locked").constData(), 0111) == 0);
    const bool startedAtRoot = testsupport::runUnprivileged([&] {
        // The window takes its start folder from the process, so the folder is entered before the
        // form is made.
        if (chdir(drive.host("locked").constData()) != 0)
            return false;
        FakeDialogs dialogs;
        FakeShell shell;
        TForm1 form(FormServices{&dialogs, &shell, [] { return 32; }, {}, dates.machine(), drive.table()});
        const auto *dirs = form.findChild<widgets::DirectoryListBox *>(QStringLiteral("DirectoryListBox1"));
        // Both conditions count: the lists must have arrived at the root, and they must have
        // finished waiting, so that a failure box still on its way would be noticed.
        return QTest::qWaitFor([&] { return dirs->directory() == "T:\\" && !dirs->isWaiting(); })
            && dialogs.messages.isEmpty();
    });
    chdir("/");
    // The mode is put back before the result is looked at, because QVERIFY leaves the function at
    // a failure and the folder would stay locked.
    QVERIFY(chmod(drive.host("locked").constData(), 0755) == 0);
    QVERIFY(startedAtRoot);
}

// Not even the start-up drive can be entered (here: the drive table is
// empty): the window is made without a word, and the failure is shown once
// the window is on screen and activation tries the drive's root.
void TestMainWindow::noFailureBoxBeforeTheWindowIsShown()
{
    testsupport::PinnedDates dates;
    sys::DriveTable noDrive;
    // The table has been read, with no drive as the outcome, which is different from a table not
    // read yet.
    noDrive.apply({}); // a reading that found no drive
    FakeDialogs dialogs;
    FakeShell shell;
    {
        TForm1 form(FormServices{&dialogs, &shell, [] { return 32; }, {}, dates.machine(), noDrive});
        QVERIFY2(dialogs.messages.isEmpty(), "no box before the window");
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), QStringLiteral("*.*"));
        form.show();
        // The same failure that the constructor kept to itself must now appear, since with the
        // window on screen the user has a place to see it.
        QVERIFY(QTest::qWaitFor([&] { return !dialogs.messages.isEmpty(); }));
        QCOMPARE(dialogs.messages[0].kind, sys::MessageKind::Failure);
    }
}

void TestMainWindow::activationMovesToTheRootOnlyFromBelowIt()
{
    {
        // The fixture starts in "sub" as the process's folder and names no place, which is the
        // case in which activation moves to the root.
        Fixture below("sub");
        below.form->show();
        QVERIFY(QTest::qWaitFor([&] { return below.dirs()->directory() == "T:\\"; }));
        QVERIFY(below.text("Label4").startsWith(QLatin1String("Date on your computer : ")));
        QCOMPARE(below.text("Label4").mid(24), sys::formatDate(below.dates.formats, QDate::currentDate()));
        QVERIFY2(!sys::currentDirectory(below.drive.table()).startsWith("T:"),
                 "the process holds no folder of a drive shown");
    }
    {
        Fixture atRoot("");
        // The spy is connected before show(), so a change of directory made during the activation
        // would be counted. At the root there must be none, not even one that leads back to the
        // same folder.
        QSignalSpy changes(atRoot.dirs(), &widgets::DirectoryListBox::directoryChanged);
        atRoot.form->show();
        QVERIFY(QTest::qWaitFor([&] { return atRoot.activated(); }));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(atRoot.dirs()->directory(), QByteArray("T:\\"));
    }
}

void TestMainWindow::clickFillsDateLinesNameBoxAndEnablesCommands()
{
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.dirs()->setDirectory("T:\\sub");
    f.clickFile(QStringLiteral("A.exe"));
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Saturday  10/10/1998 14:22:00"));
    QCOMPARE(f.text("Label3"), QStringLiteral(" Last accessed : Saturday  10/10/1998 14:22:00"));
    // The time of creation is checked by its caption alone. Linux has no call to set it, so it
    // cannot be pinned to a known value as the other two are.
    QVERIFY(f.text("Label1").startsWith(QLatin1String(" Created       : ")));
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("A.exe"));
    QVERIFY(f.fileCommandsEnabled());
    QCOMPARE(f.files()->toolTip(), QStringLiteral("Click on a file"));
    QCOMPARE(f.files()->FileName(), QByteArray("T:\\sub\\A.exe"));
}

void TestMainWindow::keyboardNavigationRefreshesTheLines()
{
    Fixture f;
    // Starts on A.exe by a click and goes on by key. The arrow has to refresh the date lines and
    // the name box just as a click on b.txt would.
    f.clickFile(QStringLiteral("A.exe"));
    f.files()->setFocus();
    QTest::keyClick(f.files(), Qt::Key_Down);
    f.settle();
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("b.txt"));
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Tuesday   01/12/2026"));
}

void TestMainWindow::clickWithoutSelectionChangeRefreshesLinesOnly()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    // Both texts are spoiled on purpose, so that it can be told which of them the second click
    // writes again.
    f.control<QLabel>("Label2")->setText(QStringLiteral("stale"));
    f.control<QLineEdit>("Edit1")->setText(QStringLiteral("typed"));
    f.clickFile(QStringLiteral("b.txt"));
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Tuesday   01/12/2026"));
    // The click refreshes the dates, but the name box is written on a change of selection, and
    // b.txt was selected already. What was typed therefore stays.
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("typed"));
}

void TestMainWindow::typingInTheNameBoxFollowsTheEnablingRule()
{
    Fixture f;
    QLineEdit *edit = f.control<QLineEdit>("Edit1");
    // Marks the old text so that the typed characters replace it and are not added to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("x"));
    QVERIFY2(f.fileCommandsEnabled(), "any other text enables, even with nothing selected");
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("*.*"));
    QVERIFY(f.fileCommandsDisabled());
    // "*.TXT" is a mask as well, yet it differs from "*.*". The rule compares the text and does
    // not ask whether it names a file.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("*.TXT"));
    QVERIFY2(f.fileCommandsEnabled(), "the comparison is exact");
}

void TestMainWindow::directoryAndDriveChangesClearTheLines()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    QVERIFY(!f.dateLinesEmpty());
    // Enter on the "inner" line opens it.
    const int inner = f.dirs()->rowOf(QStringLiteral("inner"));
    QVERIFY(inner >= 0);
    f.dirs()->setCurrentRow(inner);
    f.dirs()->setFocus();
    // The folder is opened by key, so the lines are cleared by the change of directory itself and
    // not by a click in a list.
    QTest::keyClick(f.dirs(), Qt::Key_Return);
    f.settle();
    QCOMPARE(f.dirs()->directory(), QByteArray("T:\\sub\\inner"));
    QVERIFY(f.dateLinesEmpty());
    QCOMPARE(f.files()->toolTip(), QStringLiteral("Click on a folder"));

    f.dirs()->setDirectory("T:\\sub");
    f.clickFile(QStringLiteral("b.txt"));
    // The second drive joins the fixture's table while the window is open, so the selector has to
    // take it up before setDrive can choose it.
    TempDrive other(f.drive.table(), 'U');
    other.makeFile("u.txt");
    auto *drives = f.control<widgets::DriveComboBox>("DriveComboBox1");
    drives->setDrive('U');
    f.settle();
    QCOMPARE(f.dirs()->directory(), QByteArray("U:\\"));
    QVERIFY(f.dateLinesEmpty());
    drives->setDrive('T');
    f.settle();
    // Going back to T: shows the folder that was open there before and not the drive's root.
    QCOMPARE(f.dirs()->directory(), QByteArray("T:\\sub"));
}

void TestMainWindow::colourSchemes_data()
{
    // The depth decides between two colour schemes. The last column tells whether the path label
    // paints a background of its own, which it does in the design colours alone.
    QTest::addColumn<int>("depth");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("controls");
    QTest::addColumn<bool>("labelFilled");
    QTest::newRow("8 bits keep the design colours") << 8 << QColor(0, 0, 255) << QColor(Qt::white) << true;
    QTest::newRow("32 bits: lavender and pale green") << 32 << QColor(197, 197, 226) << QColor(210, 255, 210) << false;
}

void TestMainWindow::colourSchemes()
{
    QFETCH(int, depth);
    QFETCH(QColor, window);
    QFETCH(QColor, controls);
    QFETCH(bool, labelFilled);
    Fixture f("sub", depth);
    QCOMPARE(f.control<QWidget>("centralwidget")->palette().color(QPalette::Window), window);
    for (const char *name : {"DriveComboBox1", "DirectoryListBox1", "FileListBox1", "Edit1"})
        QCOMPARE(f.control<QWidget>(name)->palette().color(QPalette::Base), controls);
    QCOMPARE(f.control<QLabel>("L_ListBox")->autoFillBackground(), labelFilled);
    // The date lines keep their yellow in both schemes, so this value stands here and not in the
    // table.
    QCOMPARE(f.control<QLabel>("Label1")->palette().color(QPalette::Window), QColor(255, 255, 128));
}

void TestMainWindow::fileListHints()
{
    Fixture f;
    QCOMPARE(f.files()->toolTip(), QStringLiteral("Click on a file"));
    // There is no settle() between the move and the check, so the hint has to change together with
    // the folder.
    f.dirs()->setDirectory("T:\\sub\\inner");
    QCOMPARE(f.files()->toolTip(), QStringLiteral("Click on a folder"));
}

void TestMainWindow::directoryThatCannotBeEnteredShowsTheStopBox()
{
    Fixture f;
    const int inner = f.dirs()->rowOf(QStringLiteral("inner"));
    QVERIFY(rmdir(f.drive.host("sub/inner").constData()) == 0); // vanished since the list was read
    // The row was looked up while the folder still existed. The list has not been read since, so
    // the line can still be chosen.
    f.dirs()->setCurrentRow(inner);
    f.dirs()->setFocus();
    QTest::keyClick(f.dirs(), Qt::Key_Return);
    f.settle();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, sys::MessageKind::Failure);
    // The 2 is the system's code for a file or folder not found, and the text keeps the wording of
    // the original design's run-time errors.
    QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Erreur E/S 2."));
    QCOMPARE(f.dirs()->directory(), QByteArray("T:\\sub"));
    // After the failure the highlight returns to the folder really shown. If it stayed on "inner",
    // the list would point at a place the window is not in.
    QCOMPARE(f.dirs()->itemText(f.dirs()->currentRow()), QStringLiteral("sub"));
    QCOMPARE(f.files()->count(), 3);
    // The program goes on: the next command works.
    f.clickFile(QStringLiteral("c.txt"));
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("c.txt"));
}

void TestMainWindow::fileRemovedSinceListingGivesUnknownLines()
{
    Fixture f;
    QVERIFY(unlink(f.drive.host("sub/c.txt").constData()) == 0);
    // The list still shows the file, so it can be clicked. The failed look-up gives three Unknown
    // lines and no box, as a click asks for nothing to be changed.
    f.clickFile(QStringLiteral("c.txt"));
    QCOMPARE(f.text("Label1"), QStringLiteral(" Created       : Unknown"));
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Unknown"));
    QCOMPARE(f.text("Label3"), QStringLiteral(" Last accessed : Unknown"));
}

void TestMainWindow::dateLinesShowTheFileOfTheFolderShown_data()
{
    // The first column tells whether b.txt stays in the folder that was moved away. Both rows
    // expect Unknown, so the answer may not depend on where the old file ended up.
    QTest::addColumn<bool>("keptInTheFolderShown");
    QTest::addColumn<QString>("modified");
    QTest::addColumn<QString>("accessed");
    QTest::newRow("the folder shown moved away with its file") << true << " Modified      : Unknown"
                                                               << " Last accessed : Unknown";
    QTest::newRow("a file gone from the folder shown has none") << false << " Modified      : Unknown"
                                                                << " Last accessed : Unknown";
}

// The window lists T:\sub; another program then renames sub away and puts a
// new folder at T:\sub with a b.txt of other dates. A click on b.txt must
// never show the dates of the file now found at its path, which the user
// never saw: the folder shown is no longer at its path, and nothing of it is
// held, so its files have no dates to show.
void TestMainWindow::dateLinesShowTheFileOfTheFolderShown()
{
    QFETCH(bool, keptInTheFolderShown);
    QFETCH(QString, modified);
    QFETCH(QString, accessed);
    Fixture f;
    // Renaming keeps the old folder and its files alive under another name. The path T:\sub is
    // then free for a new folder that merely looks like the one listed.
    QCOMPARE(::rename(f.drive.host("sub").constData(), f.drive.host("moved").constData()), 0);
    if (!keptInTheFolderShown)
        QCOMPARE(unlink(f.drive.host("moved/b.txt").constData()), 0);
    f.drive.makeDir("sub");
    f.drive.makeFile("sub/b.txt", "other");
    // Dates from 2011 differ from those of the fixture's own b.txt, so if the new file were read
    // by mistake, it would show at once.
    f.drive.setTimes("sub/b.txt", paris(2011, 3, 4, 5, 6), paris(2011, 3, 4, 5, 6));

    f.clickFile(QStringLiteral("b.txt"));
    QCOMPARE(f.text("Label2"), modified);
    QCOMPARE(f.text("Label3"), accessed);
    QCOMPARE(f.text("Label1"), QStringLiteral(" Created       : Unknown"));
}

// A volume mounted while the window runs shows up as a drive; once a folder
// of it is shown and a file of it clicked, it can still be unmounted (the
// window holds nothing on it), and then the selector drops it and the lists
// leave it for the first drive, without a box; the status line says so.
void TestMainWindow::shownDriveCanBeUnmountedAndIsDropped()
{
    if (geteuid() != 0)
        QSKIP("mounting a volume needs root");
    // The window exists before the mount, so the drive can appear only if the table notices the
    // new volume while the program runs.
    Fixture f;
    QTemporaryDir mountPoint;
    const QByteArray host = QFile::encodeName(mountPoint.path());
    if (mount("folvik-test", host.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        QSKIP("this machine refuses to mount a tmpfs");
    // Finds the drive by its mount point, since its letter is not known in advance. A zero
    // character means that it is not in the table.
    const auto driveOfMount = [&]() -> char {
        for (const sys::Drive &drive : f.drive.table().drives()) {
            if (drive.mountPoint == host)
                return drive.letter;
        }
        return '\0';
    };
    QTRY_VERIFY2(driveOfMount() != '\0', "the new volume shows up as a drive");
    const char letter = driveOfMount();
    auto *selector = f.control<widgets::DriveComboBox>("DriveComboBox1");
    QVERIFY(selector->findData(int(letter)) >= 0);
    QCOMPARE(mkdir((host + "/folder").constData(), 0755), 0);
    // The descriptor is closed in the same statement. A file left open by the test would keep the
    // volume busy and look like a hold of the window's.
    QCOMPARE(close(open((host + "/folder/file.txt").constData(), O_WRONLY | O_CREAT, 0644)), 0);
    f.dirs()->setDirectory(QByteArray(1, letter) + ":\\folder");
    f.clickFile(QStringLiteral("file.txt"));
    QVERIFY(f.text("Label2").startsWith(QLatin1String(" Modified      : ")));

    // A process that looks at every volume (another test, a size lookup)
    // holds it for the length of one system call: only a hold that lasts
    // keeps it busy.
    int failure = 0;
    // Up to 20 attempts 50 ms apart give brief holders about a second to let go. An error other
    // than EBUSY ends the loop at once, as waiting would not cure it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        failure = umount2(host.constData(), 0) == 0 ? 0 : errno;
        if (failure != EBUSY)
            break;
        QTest::qWait(50);
    }
    // Detaches the volume in spite of the failure, before the check below leaves the function, so
    // that no mount is left behind.
    if (failure != 0)
        umount2(host.constData(), MNT_DETACH);
    // The comparison with an empty text puts the system's own words into the report when the
    // unmounting failed.
    QCOMPARE(failure == 0 ? QString() : QString::fromLocal8Bit(strerror(failure)), QString());
    QTRY_COMPARE(selector->findData(int(letter)), -1);
    // The lists must move to the first drive of the table, whichever letter that is, so it is read
    // from the table and not written here.
    QTRY_COMPARE(f.dirs()->directory().left(2), QByteArray(1, f.drive.table().drives().first().letter) + ':');
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(f.form->statusBar()->currentMessage(),
             QStringLiteral("Drive %1: is gone; showing %2.")
                 .arg(QChar::fromLatin1(letter), QString::fromUtf8(f.dirs()->directory())));
}

void TestMainWindow::windowGoesOnWhileAVolumeIsSilent_data()
{
    // The operation is a short word or the object name of the button to click. No box is expected
    // where the user asked for no change or ended the walk himself.
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QString>("failureBox"); // empty: none expected
    QTest::newRow("click on a file") << QByteArray("click") << QString();
    QTest::newRow("Delete") << QByteArray("BBSupp") << QStringLiteral("Erreur E/S 21. Le lecteur T: ne répond pas.");
    QTest::newRow("Rename") << QByteArray("BBRen") << QStringLiteral("Erreur E/S 21. Le lecteur T: ne répond pas.");
    QTest::newRow("Execute") << QByteArray("BBExec") << QStringLiteral("Erreur E/S 21. Le lecteur T: ne répond pas.");
    QTest::newRow("reading the folder again after a command") << QByteArray("reread") << QString();
    QTest::newRow("opening a folder") << QByteArray("open")
                                      << QStringLiteral("Erreur E/S 21. Le lecteur T: ne répond pas.");
    QTest::newRow("Verify, then Stop") << QByteArray("stop") << QString();
    QTest::newRow("Verify, then closing the window") << QByteArray("close") << QString();
}

// A volume stops answering (a FUSE volume whose server is silent): over one
// file of the folder shown ("click"), over the folder shown (the commands,
// reading it again), over a sub-folder ("open") or over the whole drive
// (Verify).
// Whatever the window asks of it, the event loop goes on turning, well
// within the answer time limit, and the outcome is what a user expects:
// "Unknown" dates, a not-ready box for what the user asked to change or open,
// a list that leaves the folder, a Verify that stops or closes at once.
void TestMainWindow::windowGoesOnWhileAVolumeIsSilent()
{
    QFETCH(QByteArray, operation);
    QFETCH(QString, failureBox);
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("no /dev/fuse here to stand in for a volume that no longer answers");
    // Each question to the volume is given up after 1500 ms. The time limits below are set around
    // that value.
    Fixture f(std::chrono::milliseconds(1500));
    f.drive.makeDir("sub/dead");
    f.files()->readAgain();
    f.settle(); // the volume answers until it is mounted over below
    // The silent volume is laid over the smallest part that the operation touches, so the steps
    // before it still get answers. An empty path stands for the whole drive.
    const QByteArray silentAt = operation == "click"  ? "sub/b.txt"
        : operation == "open"                         ? "sub/dead"
        : operation == "stop" || operation == "close" ? ""
                                                      : "sub";
    // For Verify the window is shown first and its move to the root awaited, while the drive still
    // answers; started later, that move would itself meet the silence.
    if (silentAt.isEmpty()) {
        f.form->show();
        QTRY_COMPARE(f.dirs()->directory(), f.drive.path()); // the activation moves to the root
    }
    // A mount must match what it covers: a file goes over b.txt and a folder over the rest.
    const auto root = silentAt.endsWith(".txt") ? SilentFuseMount::Root::File : SilentFuseMount::Root::Folder;
    SilentFuseMount silent(f.drive.host(silentAt), root);
    if (!silent.isMounted())
        QSKIP("mounting a FUSE volume needs CAP_SYS_ADMIN");
    // Both answers are queued for each operation, so that a command goes past its question and
    // really reaches the silent volume.
    f.dialogs.answers.enqueue(sys::Answer::Ok); // Delete's question
    f.dialogs.inputAnswers.enqueue(QStringLiteral("renamed")); // Rename's new name
    SilenceWatchdog watchdog(silent);
    QElapsedTimer clock;
    clock.start();
    testsupport::LoopGapWatch watch;

    if (operation == "click") {
        // The fixture is told that the volume is silent, so it does not count on the click being
        // answered.
        f.clickFile(QStringLiteral("b.txt"), Fixture::Volume::Silent);
        QTRY_COMPARE_WITH_TIMEOUT(f.text("Label2"), QStringLiteral(" Modified      : Unknown"), 5000);
        QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("b.txt"));
    } else if (operation == "reread") {
        f.dialogs.inputAnswers.clear();
        // The answer prepared for Rename was cleared just above, so this blank name is the one it
        // gets. Nothing is renamed, and the reading that follows the command is what is tested.
        f.dialogs.inputAnswers.enqueue(QStringLiteral(" ")); // a blank new name: only the list is read again
        f.files()->setCurrentRow(f.files()->rowOf(QStringLiteral("c.txt")));
        QTest::mouseClick(f.control<QPushButton>("BBRen"), Qt::LeftButton);
        // Checked right after the click: the reading has begun but the click has returned, so the
        // window is not standing still for it.
        QVERIFY(f.files()->isReading());
        QTRY_VERIFY_WITH_TIMEOUT(!f.files()->isReading(), 5000);
        // An emptied list is the safe outcome: rows left over from the earlier reading could be
        // chosen for a command on a folder that no longer answers.
        QCOMPARE(f.files()->count(), 0); // the folder could not be read again: nothing to act on
    } else if (operation == "open") {
        f.dirs()->setDirectory(f.drive.path("sub\\dead"));
        // The folder shown stays T:\sub during the wait and again after it has failed, so the
        // lists do not run ahead to a folder that has not been read.
        QCOMPARE(f.dirs()->directory(), f.drive.path("sub"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.dirs()->isWaiting(), 5000);
        QCOMPARE(f.dirs()->directory(), f.drive.path("sub"));
    } else if (operation == "stop" || operation == "close") {
        QTest::mouseClick(f.control<QPushButton>("BBVerif"), Qt::LeftButton);
        // Lets the walk get as far as the silent volume, so that the stop comes while it is held
        // there and not before it has begun.
        QTest::qWait(100);
        if (operation == "stop")
            QTest::mouseClick(f.form->findChild<QPushButton *>(QStringLiteral("VerifyStop")), Qt::LeftButton);
        else
            f.form->close();
        // The walk must be given up within 500 ms although its request is still without an answer,
        // which would take up to 1500 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->isWalking(), 500);
        QCOMPARE(f.form->isVisible(), operation == "stop");
        QVERIFY2(clock.elapsed() < 1000, "the walk was waited for");
    } else {
        f.clickFile(QStringLiteral("b.txt"), Fixture::Volume::Silent);
        QTest::mouseClick(f.control<QPushButton>(operation.constData()), Qt::LeftButton);
        // Waits for a failure and not for the first message, because Delete puts its question in
        // the same list before.
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.dialogs.messages.isEmpty() && f.dialogs.messages.last().kind == sys::MessageKind::Failure, 5000);
    }
    // Read before the clean-up below, so that the waits there do not count as part of the
    // operation.
    const qint64 longestGap = watch.longestGapMs();
    // Stopped before the connection is closed: closing it releases whatever waits on the volume,
    // and a window that had been held would no longer be told from one that had not.
    const bool waitedForTheVolume = watchdog.stop();
    silent.closeConnection(); // what is left behind ends
    QTRY_VERIFY(f.boundary.requestsAwaitingAnswer() == 0);

    QVERIFY2(!waitedForTheVolume, "the window waited on a volume that does not answer");
    qInfo("longest gap between event-loop turns: %lld ms", longestGap);
    // 300 ms lies far below the 1500 ms limit, so a single wait for the volume on the window's own
    // thread would be found out.
    QVERIFY2(longestGap < 300, qPrintable(QStringLiteral("the window froze for %1 ms").arg(longestGap)));
    // The questions of Delete are left out, and the failures alone are compared, in their order
    // and number: one box for a failed command and not two.
    QStringList failures;
    for (const auto &message : f.dialogs.messages) {
        if (message.kind == sys::MessageKind::Failure)
            failures << message.text;
    }
    QCOMPARE(failures, failureBox.isEmpty() ? QStringList() : QStringList{failureBox});
    // Holds for Execute too: a file that could not be reached must not be handed to the shell.
    QVERIFY(f.shell.opened.isEmpty());
}

void TestMainWindow::nameThatIsNotUtf8IsShownAndDated()
{
    Fixture f;
    // The two names differ in one byte that is not valid UTF-8. A plain conversion would turn both
    // into the same replacement character and leave two rows alike.
    f.drive.makeFile("sub/caf\xe9.txt");
    f.drive.setTimes("sub/caf\xe9.txt", paris(2020, 2, 29, 10, 0), paris(2020, 2, 29, 10, 0));
    f.drive.makeFile("sub/caf\xe8.txt");
    f.files()->readAgain();
    f.settle();
    // The byte E9 is written out as the four characters \xE9, so the text on screen still tells
    // which byte the name holds.
    const QString shown = QStringLiteral("caf\\xE9.txt");
    QVERIFY2(f.files()->rowOf(QStringLiteral("caf\\xE8.txt")) >= 0, "the two names look different");
    f.clickFile(shown);
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Saturday  29/02/2020 10:00:00"));
    // The path for the commands keeps the raw byte. The written-out form is for showing and would
    // name another file.
    QCOMPARE(f.files()->FileName(), QByteArray("T:\\sub\\caf\xe9.txt"));
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), shown);
    // No new name is queued, so the input is cancelled. The caption is what is looked at, and the
    // file must still be there for the deletion that follows.
    QTest::mouseClick(f.control<QPushButton>("BBRen"), Qt::LeftButton); // cancelled
    QCOMPARE(f.dialogs.inputs.last().caption, QStringLiteral("New name of caf\\xE9.txt"));
    f.dialogs.answers.enqueue(sys::Answer::Ok);
    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    f.settle();
    QCOMPARE(f.dialogs.messages.last().text, QStringLiteral("Do you really want to delete : T:\\sub\\caf\\xE9.txt"));
    QVERIFY(!testsupport::exists(f.drive.host("sub/caf\xe9.txt")));
    // The neighbour that differs in one byte is left alone, so the file was found by its bytes and
    // not by what is shown.
    QVERIFY(testsupport::exists(f.drive.host("sub/caf\xe8.txt")));
}

void TestMainWindow::namesWithABackslashAreDatedDeletedAndRenamed_data()
{
    // A backslash in a name is shown as \x5C. A name that already holds the text \x5C has its own
    // backslash written out too and becomes \x5Cx5C, so the two names stay different on screen.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a backslash") << QByteArray("back\\slash.txt") << QStringLiteral("back\\x5Cslash.txt");
    QTest::newRow("the text \\x5C") << QByteArray("text\\x5C.txt") << QStringLiteral("text\\x5Cx5C.txt");
}

// Each name is dated, deleted and renamed by its own bytes, and the other
// name, which looks alike in a drive path, is left alone.
void TestMainWindow::namesWithABackslashAreDatedDeletedAndRenamed()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    Fixture f;
    // Both files are made for both rows, so that the one not under test is there to be hit by
    // mistake.
    f.drive.makeFile("sub/back\\slash.txt");
    f.drive.makeFile("sub/text\\x5C.txt");
    f.drive.setTimes("sub/" + name, paris(2020, 2, 29, 10, 0), paris(2020, 2, 29, 10, 0));
    f.files()->readAgain();
    f.clickFile(shown);
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), shown);
    QTRY_COMPARE(f.text("Label2"), QStringLiteral(" Modified      : Saturday  29/02/2020 10:00:00"));
    f.dialogs.inputAnswers.enqueue(QStringLiteral("renamed"));
    QTest::mouseClick(f.control<QPushButton>("BBRen"), Qt::LeftButton);
    QCOMPARE(f.dialogs.inputs.last().caption, QStringLiteral("New name of ") + shown);
    QTRY_VERIFY(testsupport::exists(f.drive.host("sub/renamed.txt")));
    QVERIFY(!testsupport::exists(f.drive.host("sub/" + name)));
    // The disk changes before the list has been read again, so the new row is waited for before it
    // is clicked.
    QTRY_VERIFY(f.files()->rowOf(QStringLiteral("renamed.txt")) >= 0);
    f.clickFile(QStringLiteral("renamed.txt"));
    // The first four letters are "back" or "text", and with the extension kept the file becomes
    // back.txt or text.txt. The renaming out of the special name and then on to a plain one are
    // thus both covered.
    f.dialogs.inputAnswers.enqueue(QString::fromUtf8(name).left(4)); // the extension stays
    QTest::mouseClick(f.control<QPushButton>("BBRen"), Qt::LeftButton);
    QTRY_VERIFY(testsupport::exists(f.drive.host("sub/" + name.left(4) + ".txt")));

    // The two renamings used the file up, so it is made afresh for the deletion.
    f.drive.makeFile("sub/" + name);
    f.files()->readAgain();
    QTRY_VERIFY(f.files()->rowOf(shown) >= 0);
    f.clickFile(shown);
    f.dialogs.answers.enqueue(sys::Answer::Ok);
    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    QCOMPARE(f.dialogs.messages.last().text, QStringLiteral("Do you really want to delete : T:\\sub\\") + shown);
    QTRY_VERIFY(!testsupport::exists(f.drive.host("sub/" + name)));
    // One of the two special names has just been deleted, so the one still there must be the
    // other; either may be it, depending on the row.
    QVERIFY(testsupport::exists(f.drive.host("sub/back\\slash.txt"))
            || testsupport::exists(f.drive.host("sub/text\\x5C.txt")));
    QTRY_COMPARE(f.files()->rowOf(shown), -1);
}

// A link to a folder is a line of the directory list that opens the folder
// at its real path; Delete is never offered on it. A link to a file is a
// file, and deleting it removes the link only, as the question says.
void TestMainWindow::linksOpenWhereTheyLeadAndDeleteOnlyThemselves()
{
    Fixture f;
    f.drive.makeDir("real");
    f.drive.makeFile("real/kept.txt");
    // The first link holds a full host path outside the folder shown. The second holds "b.txt"
    // alone, which the system resolves from the folder the link lies in.
    f.drive.makeLink("sub/tofolder", f.drive.host("real"));
    f.drive.makeLink("sub/tofile", "b.txt");
    f.files()->readAgain();
    QTRY_VERIFY(f.dirs()->rowOf(QStringLiteral("tofolder")) >= 0);
    // A link to a folder appears in the folder list and not among the files, so the commands that
    // act on a file cannot be given for it.
    QCOMPARE(f.files()->rowOf(QStringLiteral("tofolder")), -1);

    f.clickFile(QStringLiteral("tofile"));
    f.dialogs.answers.enqueue(sys::Answer::Ok);
    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    QCOMPARE(f.dialogs.messages.last().text,
             QStringLiteral("Do you really want to delete : T:\\sub\\tofile\n"
                            "Only the link is removed, not what it leads to."));
    // QFileInfo::exists follows a link and would also be false for one that leads nowhere. The
    // second test asks about the link itself, so that one left behind is noticed.
    QTRY_VERIFY(!QFileInfo::exists(QString::fromUtf8(f.drive.host("sub/tofile")))
                && !QFileInfo(QString::fromUtf8(f.drive.host("sub/tofile"))).isSymLink());
    QVERIFY(testsupport::exists(f.drive.host("sub/b.txt")));

    f.dirs()->setFocus();
    f.dirs()->setCurrentRow(f.dirs()->rowOf(QStringLiteral("tofolder")));
    QTest::keyClick(f.dirs(), Qt::Key_Return);
    // The folder shown is T:\real and not T:\sub\tofolder, so going up from here leads to the real
    // parent and not back to where the link was.
    QTRY_COMPARE(f.dirs()->directory(), QByteArray("T:\\real"));
    QTRY_COMPARE(f.files()->rowOf(QStringLiteral("kept.txt")), 0);
    QCOMPARE(f.text("L_ListBox"), QStringLiteral("T:\\real"));
}

// The rows carry a function as their value, so its type needs a metatype as well. It must match,
// to the letter, the type fetched in the test.
Q_DECLARE_METATYPE(std::function<void(Fixture &)>)

void TestMainWindow::selectedRowIsHighlightedAndInView_data()
{
    using Act = std::function<void(Fixture &)>;
    // Each row brings its gesture as a function of the fixture. The window, the 300 files and the
    // checks are then the same for all of them.
    QTest::addColumn<Act>("gesture");
    const auto viewport = [](Fixture &f) { return f.files()->viewport(); };
    const auto rowCentre = [](Fixture &f, int row) {
        return f.files()->visualRect(f.files()->model()->index(row, 0)).center();
    };
    QTest::newRow("drag that ends below the list") << Act([=](Fixture &f) {
        QTest::mousePress(viewport(f), Qt::LeftButton, {}, rowCentre(f, 0));
        const QPoint below(rowCentre(f, 0).x(), viewport(f)->height() + 30);
        // The pointer first stops two pixels above the lower edge and then leaves by 30, so the
        // list sees the drag reach its border before it goes on outside.
        QTest::mouseMove(viewport(f), QPoint(below.x(), viewport(f)->height() - 2));
        QTest::mouseMove(viewport(f), below);
        QTest::qWait(300); // the list scrolls on while the pointer stays below it
        QTest::mouseRelease(viewport(f), Qt::LeftButton, {}, below);
    });
    QTest::newRow("drag that ends above the list") << Act([=](Fixture &f) {
        // End brings the last row into view first. A press on its centre would otherwise fall
        // outside the viewport.
        QTest::keyClick(f.files(), Qt::Key_End);
        QTest::mousePress(viewport(f), Qt::LeftButton, {}, rowCentre(f, f.files()->count() - 1));
        QTest::mouseMove(viewport(f), QPoint(rowCentre(f, 0).x(), -30));
        QTest::qWait(300);
        QTest::mouseRelease(viewport(f), Qt::LeftButton, {}, QPoint(rowCentre(f, 0).x(), -30));
    });
    QTest::newRow("End") << Act([](Fixture &f) { QTest::keyClick(f.files(), Qt::Key_End); });
    QTest::newRow("Page Down twice") << Act([](Fixture &f) {
        QTest::keyClick(f.files(), Qt::Key_PageDown);
        QTest::keyClick(f.files(), Qt::Key_PageDown);
    });
    QTest::newRow("wheel while the button is held") << Act([=](Fixture &f) {
        const QPoint at = rowCentre(f, 1);
        QTest::mousePress(viewport(f), Qt::LeftButton, {}, at);
        // One notch of a wheel is 120 units, so this is 20 notches at once, enough to scroll the
        // pressed row out of view unless the window prevents or follows it.
        QWheelEvent wheel(at, viewport(f)->mapToGlobal(at), {}, QPoint(0, -120 * 20), Qt::LeftButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(f), &wheel);
        // The release comes at the same point of the viewport, where another row may lie by now if
        // the list has scrolled.
        QTest::mouseRelease(viewport(f), Qt::LeftButton, {}, at);
    });
    // With Control held, a click on another row must move the selection there and not add to it,
    // since the name box can name one file.
    QTest::newRow("control-click on another row") << Act(
        [=](Fixture &f) { QTest::mouseClick(viewport(f), Qt::LeftButton, Qt::ControlModifier, rowCentre(f, 3)); });
}

// Whatever the gesture, the row the name box names is the selected row, the
// highlighted (current) row, and it shows; Delete removes that file.
void TestMainWindow::selectedRowIsHighlightedAndInView()
{
    QFETCH(std::function<void(Fixture &)>, gesture);
    Fixture f("");
    f.drive.makeDir("many");
    // The numbers are filled up to three digits, f000 to f299, so the order by name is the order
    // by number and f000.txt is the first row.
    for (int i = 0; i < 300; ++i)
        f.drive.makeFile("many/f" + QByteArray::number(i).rightJustified(3, '0') + ".txt");
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.dirs()->setDirectory(f.drive.path("many"));
    QTRY_COMPARE(f.files()->count(), 300); // a large folder may be read from the event loop
    QTest::mouseClick(f.control<QCheckBox>("CheckBox1"), Qt::LeftButton); // no question
    f.clickFile(QStringLiteral("f000.txt"));
    f.files()->setFocus();
    gesture(f);
    QApplication::processEvents();

    // The gesture's goal is not written down: the name box says which file it ended on, and the
    // other marks of the selection must agree with it.
    const QString named = f.control<QLineEdit>("Edit1")->text();
    const int row = f.files()->rowOf(named);
    QVERIFY2(row >= 0, qPrintable(named));
    const QModelIndex index = f.files()->model()->index(row, 0);
    QVERIFY(f.files()->selectionModel()->isSelected(index));
    QCOMPARE(f.files()->currentRow(), row);
    // The whole rectangle has to lie in the viewport, so a row cut off at the edge does not count
    // as shown.
    QVERIFY2(f.files()->viewport()->rect().contains(f.files()->visualRect(index)), qPrintable(named));
    QCOMPARE(f.files()->selectedName(), named.toUtf8());
    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    f.settle();
    QVERIFY(!testsupport::exists(f.drive.host("many/" + named.toUtf8())));
    // One file fewer and the named one gone from the disk: together they show that the file
    // removed was the one on view.
    QTRY_COMPARE(f.files()->count(), 299);
}

// A caption greyed out reads on its background: the Confirmation box's on
// red and on aqua, and the buttons' on the window.
void TestMainWindow::greyedCaptionsStayReadable()
{
    for (const int depth : {8, 32}) {
        Fixture f("sub", depth);
        auto *confirmation = f.control<QCheckBox>("CheckBox1");
        f.clickFile(QStringLiteral("b.txt"));
        // The click comes first in this loop, so the first pass measures the unticked box on red
        // and the second the ticked one on aqua.
        for (int state = 0; state < 2; ++state) {
            QTest::mouseClick(confirmation, Qt::LeftButton);
            const QPalette palette = confirmation->palette();
            const double ratio = contrast(palette.color(QPalette::Disabled, QPalette::WindowText),
                                          palette.color(QPalette::Disabled, QPalette::Window));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("Confirmation: %1").arg(ratio)));
            // A greyed caption must read well and still differ from the one in use, or the user
            // could not see that the box is disabled.
            QVERIFY(palette.color(QPalette::Disabled, QPalette::WindowText)
                    != palette.color(QPalette::Active, QPalette::WindowText));
        }
        for (const char *name : {"BBExec", "BBSupp", "BBRen", "DriveComboBox1", "Edit1"}) {
            const QPalette palette = f.control<QWidget>(name)->palette();
            // Two pairs of colours for each control, buttons and fields alike, as a button draws
            // its caption in one pair and a field its text in the other.
            for (const auto &[text, background] :
                 {std::pair{QPalette::ButtonText, QPalette::Button}, std::pair{QPalette::Text, QPalette::Base}}) {
                const double ratio =
                    contrast(palette.color(QPalette::Disabled, text), palette.color(QPalette::Disabled, background));
                QVERIFY2(ratio >= 4.5,
                         qPrintable(QStringLiteral("%1 at depth %2: %3").arg(name).arg(depth).arg(ratio)));
            }
        }
    }
}

void TestMainWindow::deleteWithAndWithoutConfirmation()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    f.dialogs.answers.enqueue(sys::Answer::Ok);
    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    f.settle();
    QCOMPARE(f.dialogs.messages.last().text, QStringLiteral("Do you really want to delete : T:\\sub\\b.txt"));
    QVERIFY(access(f.drive.host("sub/b.txt").constData(), F_OK) != 0);
    // The list is read again after the deletion and nothing is selected in it. The mask, the
    // disabled commands and the empty lines below all follow from that.
    QCOMPARE(f.files()->count(), 2);
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("*.*"));
    QVERIFY(f.fileCommandsDisabled());
    QVERIFY(f.dateLinesEmpty());

    // Unchecking Confirmation: red, the warning hint, and no question.
    f.clickFile(QStringLiteral("c.txt"));
    // One click unticks the box, which changes three things together: the answer of confirm(), the
    // colour and the hint on the Delete button.
    QTest::mouseClick(f.control<QCheckBox>("CheckBox1"), Qt::LeftButton);
    QVERIFY(!f.form->confirm());
    QCOMPARE(f.control<QCheckBox>("CheckBox1")->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(f.control<QPushButton>("BBSupp")->toolTip(), QStringLiteral("WITHOUT CONFIRMATION !!!"));
    // The number of messages so far is kept, as the first deletion has left its question in the
    // list. An equal number afterwards means that no question was put.
    const qsizetype asked = f.dialogs.messages.size();
    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    f.settle();
    QCOMPARE(f.dialogs.messages.size(), asked);
    QVERIFY(access(f.drive.host("sub/c.txt").constData(), F_OK) != 0);

    // The setting lasts across directory changes; checking it again restores the prompt.
    f.dirs()->setDirectory("T:\\");
    QVERIFY(!f.form->confirm());
    // A file is clicked before the box is used again, so that the box is in use; it is ticked now
    // and goes back to aqua with the first hint.
    f.clickFile(QStringLiteral("root.txt"));
    QTest::mouseClick(f.control<QCheckBox>("CheckBox1"), Qt::LeftButton);
    QCOMPARE(f.control<QCheckBox>("CheckBox1")->palette().color(QPalette::Window), QColor(0, 255, 255));
    QCOMPARE(f.control<QPushButton>("BBSupp")->toolTip(), QStringLiteral("after confirmation"));
}

void TestMainWindow::cancelledDeleteChangesNothing()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    // The line is kept before the question and compared after it, to show that a refused deletion
    // does not clear or reread the dates.
    const QString line = f.text("Label2");
    f.dialogs.answers.enqueue(sys::Answer::Cancel);
    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    QVERIFY(access(f.drive.host("sub/b.txt").constData(), F_OK) == 0);
    QCOMPARE(f.files()->FileName(), QByteArray("T:\\sub\\b.txt"));
    QCOMPARE(f.text("Label2"), line);
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("b.txt"));
}

void TestMainWindow::renameThroughTheWindow()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    // The name is given without an extension, and the file becomes renamed.txt: the old extension
    // is kept.
    f.dialogs.inputAnswers.enqueue(QStringLiteral("renamed"));
    QTest::mouseClick(f.control<QPushButton>("BBRen"), Qt::LeftButton);
    f.settle();
    QCOMPARE(f.dialogs.inputs.last().caption, QStringLiteral("New name of b.txt"));
    QVERIFY(access(f.drive.host("sub/renamed.txt").constData(), F_OK) == 0);
    QVERIFY(f.files()->rowOf(QStringLiteral("renamed.txt")) >= 0);
    // The renamed file is in the list but not selected, so the box shows the mask and another
    // command needs a new click.
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("*.*"));
    QVERIFY(f.fileCommandsDisabled());
}

void TestMainWindow::executeOpensTheSelectedFile()
{
    Fixture f;
    f.clickFile(QStringLiteral("A.exe"));
    QTest::mouseClick(f.control<QPushButton>("BBExec"), Qt::LeftButton);
    f.settle();
    QCOMPARE(f.shell.opened, QList<QByteArray>{f.drive.host("sub/A.exe")});
}

// An opener that finds no program for the file is not passed over in
// silence: the stop box names the file and says why.
void TestMainWindow::executeReportsAFileNoApplicationOpens()
{
    Fixture f;
    f.shell.failureCode = sys::win32::NoAssociation;
    f.clickFile(QStringLiteral("A.exe"));
    QTest::mouseClick(f.control<QPushButton>("BBExec"), Qt::LeftButton);
    QTRY_COMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, sys::MessageKind::Failure);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral("Impossible d'ouvrir T:\\sub\\A.exe : "
                            "Aucune application n'est associée au fichier spécifié pour cette opération."));
}

void TestMainWindow::verifyReportsAndRestoresTheWindow()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    QTest::mouseClick(f.control<QPushButton>("BBVerif"), Qt::LeftButton);
    // The walk runs beside the window, so its report arrives through the event loop and is waited
    // for.
    QTRY_COMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, sys::MessageKind::Warning);
    QVERIFY(
        f.dialogs.messages[0].text.startsWith(QLatin1String("The date of your last virus detection,\r\n on disk T")));
    const sys::MessageDetails &details = f.dialogs.messages[0].details;
    // The count covers the drive and not just the folder shown. It depends on what the fixture
    // puts on T:, so a file added there changes this number.
    QVERIFY2(details.text.contains(QLatin1String("\nEntries: 6\n")), qPrintable(details.text));
    QVERIFY(details.makePicture);
    // The details carry a function that makes the picture and not the picture itself. Whoever
    // calls it owns the widget, here the smart pointer.
    std::unique_ptr<QWidget> picture(details.makePicture());
    const auto *chart = qobject_cast<window::SurveyChart *>(picture.get());
    QVERIFY(chart);
    const auto columns = chart->dayColumns();
    // The day the chart marks must be the one ranked first, so that the picture and the sentence
    // in the box speak of the same day.
    QVERIFY(std::any_of(columns.begin(), columns.end(), [chart](const window::SurveyChart::DayColumn &column) {
        return column.day.rank == 1 && column.day.date == chart->marked();
    }));
    QVERIFY(chart->accessibleDescription().contains(QLatin1String("Files read per day")));
    // Verify empties the date lines but leaves the name box and the selection, which is why the
    // commands come back enabled below.
    QVERIFY(f.dateLinesEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(f.control<QPushButton>("BBVerif")->isEnabled());
    QVERIFY(f.files()->isEnabled() && f.dirs()->isEnabled());
    QVERIFY2(f.fileCommandsEnabled(), "the name box still names the selected file");
    QVERIFY(f.form->statusBar()->currentMessage().isEmpty());
}

void TestMainWindow::verifyRefusesDriveA()
{
    Fixture f;
    // Added to the fixture's table as A:, with the window already there. The refusal goes by the
    // drive's letter and comes before a walk is begun, so the box is there right after the click.
    TempDrive floppy(f.drive.table(), 'A');
    f.dirs()->setDirectory("A:\\");
    f.settle();
    QTest::mouseClick(f.control<QPushButton>("BBVerif"), Qt::LeftButton);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, sys::MessageKind::Error);
    QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Go on a hard drive !"));
}

// The drive shown was unmounted as Verify started: the box says so in the
// words the command line uses (tst_cli), as a sentence, not that nothing was counted.
void TestMainWindow::verifyOfADriveGoneSaysSo()
{
    // Takes its arguments by value in order to empty the list of drives, and then hands them to
    // the real survey. The message tested is thus the real one for a drive that has vanished after
    // the click.
    Fixture f("sub", 32, [](survey::SurveyArgs args) {
        args.drives.clear(); // the drive table as the walk reads it, the drive gone
        return survey::runSurvey(args);
    });
    QTest::mouseClick(f.control<QPushButton>("BBVerif"), Qt::LeftButton);
    QTRY_VERIFY(!f.form->isWalking());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, sys::MessageKind::Error);
    QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("No drive T: on this machine."));
    QVERIFY(f.control<QPushButton>("BBVerif")->isEnabled());
}

void TestMainWindow::closingDuringVerifyEndsTheWalkWithoutReport()
{
    Fixture f("sub", 32, surveyUntilStopped);
    startHeldVerify(f);
    // BitBtn1 is the button that closes the window. It must work during a walk, and the window
    // must vanish at once without waiting for the walk to end.
    f.control<QPushButton>("BitBtn1")->click();
    QVERIFY(!f.form->isVisible());
    checkEndedWithoutReport(f);
}

void TestMainWindow::stopOrEscapeEndsTheWalkWithoutReport_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Stop button") << false;
    QTest::newRow("Escape") << true;
}

void TestMainWindow::stopOrEscapeEndsTheWalkWithoutReport()
{
    // The walk ends by the stop request alone, as the survey used here does not finish by itself.
    // Both rows must leave the window open, unlike closing it.
    QFETCH(bool, escape);
    Fixture f("sub", 32, surveyUntilStopped);
    startHeldVerify(f);
    // Escape is sent to the window and not to the Stop button, so it has to work wherever the
    // focus is.
    if (escape)
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(f.control<QPushButton>("VerifyStop"), Qt::LeftButton);
    checkEndedWithoutReport(f);
    QVERIFY(f.form->isVisible());
}

void TestMainWindow::destroyingTheWindowDuringVerifyStopsTheWalk()
{
    Fixture f("sub", 32, surveyUntilStopped);
    startHeldVerify(f);
    f.form.reset(); // waits for the walk's thread, which the stop request ends
    QVERIFY(f.dialogs.messages.isEmpty());
    // The cursor belongs to the application and would outlive the window, so the window has to
    // give it back while it is being destroyed.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestMainWindow::failedSurveyIsReportedAndRestoresTheWindow()
{
    // An exception from the survey must not leave the walk's thread, since that would end the
    // program. It has to come back as a failure box, with the cursor and the Verify button
    // restored.
    Fixture f("sub", 32, [](const survey::SurveyArgs &) -> survey::SurveyOutcome { throw std::bad_alloc(); });
    QTest::mouseClick(f.control<QPushButton>("BBVerif"), Qt::LeftButton);
    QTRY_VERIFY(!f.form->isWalking());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, sys::MessageKind::Failure);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(f.control<QPushButton>("BBVerif")->isEnabled());
}

// Runs the slots in the order in which the class declares them, in one process and with one
// QApplication, so what a slot sets on the application stays for those after it.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
