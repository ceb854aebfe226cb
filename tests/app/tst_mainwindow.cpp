// The main window, driven through its controls as a user drives it.
#include "app/Unit1.h"
#include "app/surveychart.h"
#include "app/tooltipstyle.h"
#include "support/envguard.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/tempdrive.h"
#include "sys/currentdir.h"
#include "widgets/directorylistbox.h"
#include "widgets/drivecombobox.h"
#include "widgets/filelistbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <unistd.h>

#include <thread>

using testsupport::FakeDialogs;
using testsupport::FakeShell;
using testsupport::paris;
using testsupport::TempDrive;

namespace {

// A window over a fixture drive, with scripted dialogs and a recording opener.
class Fixture
{
public:
    // startIn is a path below the drive's root, and an empty one starts in the root itself. With
    // no survey given the form does its own walk of the drive, as
    // verifyReportsAndRestoresTheWindow relies on.
    explicit Fixture(const QByteArray &startIn = "sub", int colorDepth = 32, app::SurveyRunner survey = {})
    {
        drive.makeDir("sub");
        drive.makeDir("sub/inner");
        drive.makeFile("sub/b.txt");
        drive.makeFile("sub/A.exe");
        drive.makeFile("sub/c.txt");
        drive.makeFile("sub/.hidden");
        drive.makeFile("root.txt");
        drive.setTimes("sub/A.exe", paris(1998, 10, 10, 14, 22), paris(1998, 10, 10, 14, 22));
        // Midnight is chosen on purpose: the date lines leave out a time of 00:00:00, so b.txt
        // tests the short form and A.exe, at 14:22, the long one.
        drive.setTimes("sub/b.txt", paris(2026, 12, 1, 0, 0), paris(2026, 12, 1, 0, 0));
        // The files and the current directory must be in place before the form is built, because
        // its lists start from the process's current directory.
        QVERIFY(chdir(drive.host(startIn).constData()) == 0);
        form = std::make_unique<TForm1>(
            FormServices{&dialogs, &shell, [colorDepth] { return colorDepth; }, std::move(survey)});
    }
    ~Fixture()
    {
        // The window goes first, while the dialogs and the shell it points to still exist. Then
        // the process leaves the fixture drive, so that it no longer stands in it when the drive
        // member is destroyed.
        form.reset();
        chdir("/");
    }

    template<typename T>
    T *control(const char *name) const
    {
        // findChild matches both name and type, so a control of another class counts as missing
        // too. qFatal ends the run, which is why callers use the result without a null check.
        T *found = form->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QString text(const char *label) const { return control<QLabel>(label)->text(); }
    widgets::FileListBox *files() const { return control<widgets::FileListBox>("FileListBox1"); }
    widgets::DirectoryListBox *dirs() const { return control<widgets::DirectoryListBox>("DirectoryListBox1"); }

    // Clicks the file list's row that shows `name`.
    void clickFile(const QString &name) const
    {
        const int row = files()->rowOf(name);
        QVERIFY(row >= 0);
        // visualRect gives viewport coordinates, and an item view takes its mouse events on the
        // viewport, so the click is sent there and not to the list widget itself.
        const QRect shown = files()->visualRect(files()->model()->index(row, 0));
        QTest::mouseClick(files()->viewport(), Qt::LeftButton, {}, shown.center());
    }
    bool fileCommandsEnabled() const
    {
        return control<QPushButton>("BBExec")->isEnabled() && control<QPushButton>("BBSupp")->isEnabled()
            && control<QPushButton>("BBRen")->isEnabled() && control<QCheckBox>("CheckBox1")->isEnabled();
    }
    // This is not the negation of fileCommandsEnabled(). When only some of the four controls are
    // enabled both functions return false, so a test of either one also demands that the four
    // agree.
    bool fileCommandsDisabled() const
    {
        return !control<QPushButton>("BBExec")->isEnabled() && !control<QPushButton>("BBSupp")->isEnabled()
            && !control<QPushButton>("BBRen")->isEnabled() && !control<QCheckBox>("CheckBox1")->isEnabled();
    }
    bool dateLinesEmpty() const
    {
        return text("Label1").isEmpty() && text("Label2").isEmpty() && text("Label3").isEmpty();
    }

    // Order matters here: members are built from top to bottom and destroyed in reverse. The form
    // is last because it holds pointers to dialogs and shell, and dates is first so that it spans
    // the life of all the others.
    testsupport::PinnedDates dates;
    TempDrive drive;
    FakeDialogs dialogs;
    FakeShell shell;
    std::unique_ptr<TForm1> form;
};

// A survey that reaches one entry and then waits until it is asked to stop,
// so that the window can be checked in the middle of a walk.
scan::SurveyOutcome surveyUntilStopped(const scan::SurveyArgs &args)
{
    // One report is enough for the status bar to show a path, which startHeldVerify() waits for
    // before the test goes on.
    args.control->postProgress(args.drivePath + "sub\\b.txt", 1);
    // Nothing but a stop request ends this loop, so each test that uses this survey has to stop
    // the walk, close the window or destroy it.
    while (!args.control->stopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {scan::SurveyEnd::Stopped, {}};
}

// Clicks Verify with a survey that waits, and checks the busy window.
void startHeldVerify(const Fixture &f)
{
    // The fixture must have been built with surveyUntilStopped, or the walk could finish before
    // the checks below. The form is shown first because isVisible() is true for a child only while
    // its window is visible.
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QTest::mouseClick(f.control<QPushButton>("BBVerif"), Qt::LeftButton);
    QVERIFY(f.form->isWalking());
    // BitBtn1 is left out of this list on purpose: it stays usable during a walk, and
    // closingDuringVerifyEndsTheWalkWithoutReport clicks it in this state.
    QVERIFY(!f.dirs()->isEnabled() && !f.files()->isEnabled() && !f.control<QWidget>("DriveComboBox1")->isEnabled()
            && !f.control<QWidget>("Edit1")->isEnabled() && !f.control<QWidget>("BBVerif")->isEnabled()
            && f.fileCommandsDisabled());
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QVERIFY(f.control<QProgressBar>("VerifyProgress")->isVisible());
    QVERIFY(f.control<QPushButton>("VerifyStop")->isVisible());
    // The path is posted from the walk's thread and reaches the status bar only once events are
    // handled, so the check is repeated while the event loop runs.
    QTRY_COMPARE(f.form->statusBar()->currentMessage(), QStringLiteral("T:\\sub\\b.txt"));
}

// The window as it was before Verify, the walk ended without a report.
void checkEndedWithoutReport(const Fixture &f)
{
    // The walk ends some time after the stop request, so this waits for it. The lines below are
    // plain checks and count on the window being restored by the time isWalking() turns false.
    QTRY_VERIFY(!f.form->isWalking());
    // A finished walk reports through a message box, which the fake dialogs would have recorded,
    // so an empty list shows that no report was made.
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(f.control<QPushButton>("BBVerif")->isEnabled());
    QVERIFY(f.files()->isEnabled() && f.dirs()->isEnabled());
    QVERIFY(!f.control<QProgressBar>("VerifyProgress")->isVisible());
    QVERIFY(!f.control<QPushButton>("VerifyStop")->isVisible());
    QVERIFY(f.form->statusBar()->currentMessage().isEmpty());
}

} // namespace

// Qt Test runs the private slots in the order of declaration, and calls a slot ending in _data
// first to supply the rows for its namesake. Each test builds its own Fixture, so files, window
// and recorded dialogs do not carry over from one test to the next.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void layoutAndStartState();
    void hintsShowAfterHalfASecondForTwoAndAHalf();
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
    void nameThatIsNotUtf8IsShownAndDated();
    void deleteWithAndWithoutConfirmation();
    void cancelledDeleteChangesNothing();
    void renameThroughTheWindow();
    void executeOpensTheSelectedFile();
    void verifyReportsAndRestoresTheWindow();
    void verifyRefusesDriveA();
    void closingDuringVerifyEndsTheWalkWithoutReport();
    void stopOrEscapeEndsTheWalkWithoutReport_data();
    void stopOrEscapeEndsTheWalkWithoutReport();
    void destroyingTheWindowDuringVerifyStopsTheWalk();
};

void TestMainWindow::layoutAndStartState()
{
    // The form is never shown in this test. Showing it would move the directory to the root and
    // fill Label4, and the checks below are about the state before that.
    Fixture f;
    QCOMPARE(f.form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(f.form->windowTitle(), QStringLiteral("FOLVIK  1.2"));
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
    // The label still carries its own name as a placeholder; the first activation replaces it with
    // today's date.
    QCOMPARE(f.text("Label4"), QStringLiteral("Label4"));
    // Hidden files stay out; the order ignores case.
    QStringList shown;
    for (int row = 0; row < f.files()->count(); ++row)
        shown << f.files()->itemText(row);
    QCOMPARE(shown, (QStringList{"A.exe", "b.txt", "c.txt"}));
    QCOMPARE(f.text("L_ListBox"), QStringLiteral("T:\\sub"));

    // Tab order follows the layout.
    QWidget *expected[] = {f.control<QWidget>("DriveComboBox1"), f.dirs(), f.files(), f.control<QWidget>("BitBtn1"),
                           f.control<QWidget>("Edit1")};
    // Five widgets give four neighbouring pairs. A control made of several widgets may have a
    // child of its own next in the focus chain, so a next widget whose parent is the current
    // control is accepted as well.
    for (int i = 0; i + 1 < 5; ++i)
        QCOMPARE(expected[i]->nextInFocusChain() == expected[i + 1]
                     || expected[i]->nextInFocusChain()->parentWidget() == expected[i],
                 true);
}

void TestMainWindow::hintsShowAfterHalfASecondForTwoAndAHalf()
{
    Fixture f;
    TooltipStyle style;
    // The two times come from different places: the delay before a hint from the application's
    // style, and the time it stays from each widget's own toolTipDuration, which is HintDurationMs
    // in the look's header.
    QCOMPARE(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    for (const char *name : {"BBVerif", "BBSupp", "FileListBox1", "CheckBox1"})
        QCOMPARE(f.control<QWidget>(name)->toolTipDuration(), 2500);
}

void TestMainWindow::activationMovesToTheRootOnlyFromBelowIt()
{
    {
        // The inner braces destroy this fixture before the next one is built. Both use drive T and
        // the process's single current directory, so they must not be alive together.
        Fixture below("sub");
        below.form->show();
        QVERIFY(QTest::qWaitFor([&] { return below.dirs()->directory() == "T:\\"; }));
        QVERIFY(below.text("Label4").startsWith(QLatin1String("Date on your computer : ")));
        // The prefix "Date on your computer : " is 24 characters long, so mid(24) leaves the date
        // alone.
        QCOMPARE(below.text("Label4").mid(24), sys::formatDate(sys::currentFormats(), QDate::currentDate()));
        QCOMPARE(sys::currentDirectory(), QByteArray("T:\\"));
    }
    {
        Fixture atRoot("");
        // The spy is attached before show(), so that a directory change made during activation
        // would be counted.
        QSignalSpy changes(atRoot.dirs(), &widgets::DirectoryListBox::directoryChanged);
        atRoot.form->show();
        // Here no directory change can be waited for, since none is expected. The label losing its
        // placeholder is the sign that activation has been handled, and only then does a count of
        // 0 mean anything.
        QVERIFY(QTest::qWaitFor([&] { return atRoot.text("Label4") != QLatin1String("Label4"); }));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(atRoot.dirs()->directory(), QByteArray("T:\\"));
    }
}

void TestMainWindow::clickFillsDateLinesNameBoxAndEnablesCommands()
{
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Showing the window moves it to the root, where A.exe is not listed, so the test goes back to
    // the folder before it clicks.
    f.dirs()->setDirectory("T:\\sub");
    f.clickFile(QStringLiteral("A.exe"));
    // Day names are padded to ten characters, so that the dates line up: "Saturday" is followed by
    // two spaces and "Tuesday" by three.
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Saturday  10/10/1998 14:22:00"));
    QCOMPARE(f.text("Label3"), QStringLiteral(" Last accessed : Saturday  10/10/1998 14:22:00"));
    // Only the label is compared, because the fixture sets two times for the file and the creation
    // time is not one of them.
    QVERIFY(f.text("Label1").startsWith(QLatin1String(" Created       : ")));
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("A.exe"));
    QVERIFY(f.fileCommandsEnabled());
    QCOMPARE(f.files()->toolTip(), QStringLiteral("Click on a file"));
    QCOMPARE(f.files()->FileName(), QByteArray("T:\\sub\\A.exe"));
}

void TestMainWindow::keyboardNavigationRefreshesTheLines()
{
    Fixture f;
    // The click makes A.exe the current row, so that one press of Down leads to b.txt, the next
    // row in the list.
    f.clickFile(QStringLiteral("A.exe"));
    f.files()->setFocus();
    QTest::keyClick(f.files(), Qt::Key_Down);
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("b.txt"));
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Tuesday   01/12/2026"));
}

void TestMainWindow::clickWithoutSelectionChangeRefreshesLinesOnly()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    // Planted texts show which fields the second click writes. It lands on the row already
    // selected, so the date line must be read again while the name box keeps what was typed.
    f.control<QLabel>("Label2")->setText(QStringLiteral("stale"));
    f.control<QLineEdit>("Edit1")->setText(QStringLiteral("typed"));
    f.clickFile(QStringLiteral("b.txt"));
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Tuesday   01/12/2026"));
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("typed"));
}

void TestMainWindow::typingInTheNameBoxFollowsTheEnablingRule()
{
    Fixture f;
    QLineEdit *edit = f.control<QLineEdit>("Edit1");
    edit->selectAll();
    // Typing over selected text replaces all of it, so the box holds just "x". No row of the file
    // list has been clicked, which shows that the rule looks at the text and not at the selection.
    QTest::keyClicks(edit, QStringLiteral("x"));
    QVERIFY2(f.fileCommandsEnabled(), "any other text enables, even with nothing selected");
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("*.*"));
    // On the way the box holds "*" and then "*.", which both count as other text. Only the
    // complete "*.*" disables the commands again.
    QVERIFY(f.fileCommandsDisabled());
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
    const QList<QListWidgetItem *> inner = f.dirs()->findItems(QStringLiteral("inner"), Qt::MatchExactly);
    // The size is checked before inner[0] is used, since a missing line would leave the list
    // empty.
    QCOMPARE(inner.size(), 1);
    f.dirs()->setCurrentItem(inner[0]);
    f.dirs()->setFocus();
    QTest::keyClick(f.dirs(), Qt::Key_Return);
    QCOMPARE(f.dirs()->directory(), QByteArray("T:\\sub\\inner"));
    QVERIFY(f.dateLinesEmpty());
    QCOMPARE(f.files()->toolTip(), QStringLiteral("Click on a folder"));

    f.dirs()->setDirectory("T:\\sub");
    f.clickFile(QStringLiteral("b.txt"));
    // The second drive has to exist before the selector is switched to it. Being a local declared
    // after the fixture, it is also destroyed before the fixture's window.
    TempDrive other('U');
    other.makeFile("u.txt");
    auto *drives = f.control<widgets::DriveComboBox>("DriveComboBox1");
    drives->setDrive('U');
    QCOMPARE(f.dirs()->directory(), QByteArray("U:\\"));
    QVERIFY(f.dateLinesEmpty());
    drives->setDrive('T');
    // Each drive keeps its own current directory, so going back to T returns to T:\sub, where it
    // was left, and not to the root.
    QCOMPARE(f.dirs()->directory(), QByteArray("T:\\sub"));
}

void TestMainWindow::colourSchemes_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("controls");
    QTest::addColumn<bool>("labelFilled");
    // A depth of 8 bits means 256 colours, the most for which the design colours are kept. In that
    // scheme the folder label fills its own background; with more colours it does not.
    QTest::newRow("8 bits keep the design colours") << 8 << QColor(0, 0, 255) << QColor(Qt::white) << true;
    QTest::newRow("32 bits: lavender and pale green") << 32 << QColor(197, 197, 226) << QColor(210, 255, 210) << false;
}

void TestMainWindow::colourSchemes()
{
    QFETCH(int, depth);
    QFETCH(QColor, window);
    QFETCH(QColor, controls);
    QFETCH(bool, labelFilled);
    // The depth reaches the form through the callback in its services, so the scheme does not
    // depend on the display the tests run on.
    Fixture f("sub", depth);
    QCOMPARE(f.form->centralWidget()->palette().color(QPalette::Window), window);
    for (const char *name : {"DriveComboBox1", "DirectoryListBox1", "FileListBox1", "Edit1"})
        QCOMPARE(f.control<QWidget>(name)->palette().color(QPalette::Base), controls);
    QCOMPARE(f.control<QLabel>("L_ListBox")->autoFillBackground(), labelFilled);
    // The background of the date lines is the same in both rows, because it does not belong to
    // either scheme.
    QCOMPARE(f.control<QLabel>("Label1")->palette().color(QPalette::Window), QColor(255, 255, 128));
}

void TestMainWindow::fileListHints()
{
    Fixture f;
    QCOMPARE(f.files()->toolTip(), QStringLiteral("Click on a file"));
    // The inner folder holds no files, so there is nothing to click in the file list and its hint
    // points to the folders instead.
    f.dirs()->setDirectory("T:\\sub\\inner");
    QCOMPARE(f.files()->toolTip(), QStringLiteral("Click on a folder"));
}

void TestMainWindow::directoryThatCannotBeEnteredShowsTheStopBox()
{
    Fixture f;
    const QList<QListWidgetItem *> inner = f.dirs()->findItems(QStringLiteral("inner"), Qt::MatchExactly);
    // The line has to be looked up before the folder is removed: the list still shows it, and
    // opening it then fails on the disk.
    QVERIFY(rmdir(f.drive.host("sub/inner").constData()) == 0); // vanished since the list was read
    f.dirs()->setCurrentItem(inner[0]);
    f.dirs()->setFocus();
    QTest::keyClick(f.dirs(), Qt::Key_Return);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, sys::MessageKind::Failure);
    QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Erreur E/S 2."));
    // After the failure the window is back where it was: same directory, the line for "sub"
    // current again, and the same three files listed.
    QCOMPARE(f.dirs()->directory(), QByteArray("T:\\sub"));
    QCOMPARE(f.dirs()->currentItem()->text(), QStringLiteral("sub"));
    QCOMPARE(f.files()->count(), 3);
    // The program goes on: the next command works.
    f.clickFile(QStringLiteral("c.txt"));
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("c.txt"));
}

void TestMainWindow::fileRemovedSinceListingGivesUnknownLines()
{
    Fixture f;
    // The list is not read again after the file is removed, so its row can still be clicked. The
    // times cannot be read then, and all three lines say so instead of keeping older values.
    QVERIFY(unlink(f.drive.host("sub/c.txt").constData()) == 0);
    f.clickFile(QStringLiteral("c.txt"));
    QCOMPARE(f.text("Label1"), QStringLiteral(" Created       : Unknown"));
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Unknown"));
    QCOMPARE(f.text("Label3"), QStringLiteral(" Last accessed : Unknown"));
}

void TestMainWindow::nameThatIsNotUtf8IsShownAndDated()
{
    Fixture f;
    // A lone byte E9 before a dot is not valid UTF-8, though Linux accepts it in a file name.
    // Decoding turns it into the replacement character, so the shown name no longer leads back to
    // the file.
    f.drive.makeFile("sub/caf\xe9.txt");
    f.drive.setTimes("sub/caf\xe9.txt", paris(2020, 2, 29, 10, 0), paris(2020, 2, 29, 10, 0));
    // The file was made after the form had read the folder, so the list must be refreshed before
    // the row exists.
    f.files()->Update();
    const QString shown = QString::fromUtf8("caf\xe9.txt");
    QVERIFY(shown.contains(QChar::ReplacementCharacter));
    f.clickFile(shown);
    QCOMPARE(f.text("Label2"), QStringLiteral(" Modified      : Saturday  29/02/2020 10:00:00"));
    // FileName() must return the original byte and not the replacement character, otherwise dating
    // or opening the file would look for a name that is not on the disk.
    QCOMPARE(f.files()->FileName(), QByteArray("T:\\sub\\caf\xe9.txt"));
}

void TestMainWindow::deleteWithAndWithoutConfirmation()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    // The question is asked and answered within the mouse click, so the answer has to be queued
    // beforehand.
    f.dialogs.answers.enqueue(sys::Answer::Ok);
    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    QCOMPARE(f.dialogs.messages.last().text, QStringLiteral("Do you really want to delete : T:\\sub\\b.txt"));
    QVERIFY(access(f.drive.host("sub/b.txt").constData(), F_OK) != 0);
    QCOMPARE(f.files()->count(), 2);
    // With the deleted file gone from the list, the name box falls back to "*.*", and by the
    // enabling rule that also disables the commands.
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("*.*"));
    QVERIFY(f.fileCommandsDisabled());
    QVERIFY(f.dateLinesEmpty());

    // Unchecking Confirmation: red, the warning hint, and no question.
    f.clickFile(QStringLiteral("c.txt"));
    // CheckBox1 is enabled and disabled together with the file commands, so a file has to be
    // selected before the box can be clicked.
    QTest::mouseClick(f.control<QCheckBox>("CheckBox1"), Qt::LeftButton);
    QVERIFY(!f.form->confirm());
    QCOMPARE(f.control<QCheckBox>("CheckBox1")->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(f.control<QPushButton>("BBSupp")->toolTip(), QStringLiteral("WITHOUT CONFIRMATION !!!"));
    // Messages pile up over the whole test, so the absence of a question is shown by an unchanged
    // count. No answer is queued for this deletion either.
    const qsizetype asked = f.dialogs.messages.size();
    QTest::mouseClick(f.control<QPushButton>("BBSupp"), Qt::LeftButton);
    QCOMPARE(f.dialogs.messages.size(), asked);
    QVERIFY(access(f.drive.host("sub/c.txt").constData(), F_OK) != 0);

    // The setting lasts across directory changes; checking it again restores the prompt.
    f.dirs()->setDirectory("T:\\");
    QVERIFY(!f.form->confirm());
    // The change of directory has cleared the selection, so a file is clicked again to make the
    // check box usable.
    f.clickFile(QStringLiteral("root.txt"));
    QTest::mouseClick(f.control<QCheckBox>("CheckBox1"), Qt::LeftButton);
    QCOMPARE(f.control<QCheckBox>("CheckBox1")->palette().color(QPalette::Window), QColor(0, 255, 255));
    QCOMPARE(f.control<QPushButton>("BBSupp")->toolTip(), QStringLiteral("after confirmation"));
}

void TestMainWindow::cancelledDeleteChangesNothing()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    // The text is kept from before the click, so that the comparison below shows the line was left
    // alone, whatever its wording.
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
    f.dialogs.inputAnswers.enqueue(QStringLiteral("renamed"));
    QTest::mouseClick(f.control<QPushButton>("BBRen"), Qt::LeftButton);
    QCOMPARE(f.dialogs.inputs.last().caption, QStringLiteral("New name of b.txt"));
    // The answer "renamed" has no extension, and the file becomes renamed.txt: the extension of
    // b.txt is carried over.
    QVERIFY(access(f.drive.host("sub/renamed.txt").constData(), F_OK) == 0);
    QVERIFY(f.files()->rowOf(QStringLiteral("renamed.txt")) >= 0);
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("*.*"));
    QVERIFY(f.fileCommandsDisabled());
}

void TestMainWindow::executeOpensTheSelectedFile()
{
    Fixture f;
    f.clickFile(QStringLiteral("A.exe"));
    QTest::mouseClick(f.control<QPushButton>("BBExec"), Qt::LeftButton);
    QCOMPARE(f.shell.opened, QList<QByteArray>{f.drive.host("sub/A.exe")});
}

void TestMainWindow::verifyReportsAndRestoresTheWindow()
{
    Fixture f;
    f.clickFile(QStringLiteral("b.txt"));
    QTest::mouseClick(f.control<QPushButton>("BBVerif"), Qt::LeftButton);
    // The walk runs in its own thread and its report comes later, so the message is waited for.
    // Once it is there, messages[0] may be used.
    QTRY_COMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, sys::MessageKind::Warning);
    QVERIFY(
        f.dialogs.messages[0].text.startsWith(QLatin1String("The date of your last virus detection,\r\n on disk T")));
    const sys::MessageDetails &details = f.dialogs.messages[0].details;
    QVERIFY2(details.text.contains(QLatin1String("\nEntries: 6\n")), qPrintable(details.text));
    QVERIFY(details.makePicture);
    // The caller owns the widget that makePicture() returns, so it is held in a unique_ptr and
    // deleted at the end of the test.
    std::unique_ptr<QWidget> picture(details.makePicture());
    const auto *chart = qobject_cast<app::SurveyChart *>(picture.get());
    QVERIFY(chart);
    QCOMPARE(chart->days().size(), 60u);
    // The chart covers 60 days, and the marked day must be the last of them.
    QCOMPARE(chart->marked(), chart->days().back().date);
    QVERIFY(f.dateLinesEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(f.control<QPushButton>("BBVerif")->isEnabled());
    QVERIFY(f.files()->isEnabled() && f.dirs()->isEnabled());
    // Verify clears the date lines but leaves "b.txt" in the name box. The enabling rule looks
    // only at that text, so the commands come back enabled, unlike after a deletion.
    QVERIFY2(f.fileCommandsEnabled(), "the name box still names the selected file");
    QVERIFY(f.form->statusBar()->currentMessage().isEmpty());
}

void TestMainWindow::verifyRefusesDriveA()
{
    Fixture f;
    TempDrive floppy('A');
    f.dirs()->setDirectory("A:\\");
    QTest::mouseClick(f.control<QPushButton>("BBVerif"), Qt::LeftButton);
    // A plain comparison is enough here: the refusal comes during the click itself, before any
    // walk is started.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, sys::MessageKind::Error);
    QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Go on a hard drive !"));
}

void TestMainWindow::closingDuringVerifyEndsTheWalkWithoutReport()
{
    Fixture f("sub", 32, surveyUntilStopped);
    startHeldVerify(f);
    f.control<QPushButton>("BitBtn1")->click();
    // The window is hidden at once, while the walk may still be running. The form object lives on
    // in the fixture, so its state can still be checked after the walk has ended.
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
    QFETCH(bool, escape);
    Fixture f("sub", 32, surveyUntilStopped);
    startHeldVerify(f);
    // Both rows must lead to the same end. Escape is sent to the form itself, not to a particular
    // control.
    if (escape)
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(f.control<QPushButton>("VerifyStop"), Qt::LeftButton);
    checkEndedWithoutReport(f);
    // Stopping ends only the walk. The window stays open, which sets this apart from closing it.
    QVERIFY(f.form->isVisible());
}

void TestMainWindow::destroyingTheWindowDuringVerifyStopsTheWalk()
{
    Fixture f("sub", 32, surveyUntilStopped);
    startHeldVerify(f);
    f.form.reset(); // waits for the walk's thread, which the stop request ends
    // checkEndedWithoutReport() needs a living form, so only what outlives it is checked: the
    // recorded messages and the application's cursor. No waiting is needed, because the walk's
    // thread is already finished.
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
