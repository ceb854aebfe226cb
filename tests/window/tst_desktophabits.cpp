// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a desktop user expects it beside its design: it opens in
// the folder asked for, answers the keys such users press, follows the
// disk, and grows with its frame.
#include "support/fakedialogs.h"
#include "sys/currentdir.h"
#include "sys/localeformats.h"
#include "widgets/focusring.h"
#include "window/windowlayout.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using testsupport::contrast;
using testsupport::DarkPalette;
using testsupport::Fixture;
using testsupport::rowsOf;

namespace {

// A key pressed in one control of the window, and what must come of it.
struct KeyCase {
    const char *focus; // the control with the focus
    const char *select; // a file of T:\sub selected first; empty: none
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// What keys() expects of a row. The first three values change the disk or reach the shell,
// ToParent moves the lists to T:\, and NameEdited shortens the name box by one character. Nothing
// demands that no box opened and that the name box kept its text.
enum class Outcome { Opened, Deleted, Renamed, ToParent, Nothing, NameEdited };

} // namespace

// Qt Test stores row values by their metatype, so both types must be declared before addColumn and
// QFETCH can use them. The macro specialises a template of Qt's and so stands at global scope,
// after the unnamed namespace is closed.
Q_DECLARE_METATYPE(KeyCase)
Q_DECLARE_METATYPE(Outcome)

class TestDesktopHabits : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot whose name ends in _data first and then calls the slot without the
    // suffix once per row. The two names must stay paired, or the rows are not found.
    void opensInTheFolderAsked_data();
    void opensInTheFolderAsked();
    void droppedPlaceIsShown_data();
    void droppedPlaceIsShown();
    void keys_data();
    void keys();
    void doubleClickOnAFileExecutesIt();
    void listsFollowTheDisk_data();
    void listsFollowTheDisk();
    void readingAgainKeepsSelectionAndNameBox();
    void selectedFileGoneOrChanged();
    void readingAgainWaitsForADialog();
    void shownFolderGoneMovesToItsParent();
    void unwatchedVolumeIsReadOnF5AndActivation();
    void focusFrameStandsOut_data();
    void focusFrameStandsOut();
    void windowGrowsByItsAnchors();
    void minimumSizeFitsTheScreen_data();
    void minimumSizeFitsTheScreen();
    void longNamesLoseTheirMiddleAndShowWholeAsTooltip();
};

// The columns hold the place asked for, then what the window must show for it. With a file named,
// the file list has the focus even when that file is gone; with a folder alone it has not.
void TestDesktopHabits::opensInTheFolderAsked_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("nameBox");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<bool>("fileListFocused"); // so that Enter, Del and F2 act on the file asked for

    QTest::newRow("folder") << QByteArray("T:\\sub\\inner") << QByteArray() << "*.*" << false << false;
    QTest::newRow("folder with files") << QByteArray("T:\\sub") << QByteArray() << "*.*" << false << false;
    QTest::newRow("file: its folder, the file selected, dated and focused")
        << QByteArray("T:\\sub") << QByteArray("b.txt") << "b.txt" << true << true;
    // The name box must hold the mask, not "gone.txt": the commands are enabled by the text in
    // that box, and here there is no file for them to act on.
    QTest::newRow("file no longer there: the folder, nothing selected")
        << QByteArray("T:\\sub") << QByteArray("gone.txt") << "*.*" << false << true;
}

// A folder named on the command line stays shown after activation, which
// still shows today's date; started in a folder without naming one, the
// activation step moves to the root (tst_mainwindow).
void TestDesktopHabits::opensInTheFolderAsked()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, file);
    QFETCH(QString, nameBox);
    QFETCH(bool, dated);
    QFETCH(bool, fileListFocused);

    Fixture f(WindowPlace{folder, file});
    f.form->show();
    // Activation is a step of its own after show(), and it is the step that could move the lists
    // to the root, so the folder is checked after it and not before.
    QVERIFY(QTest::qWaitFor([&] { return f.activated(); }));
    // The label begins with "Date on your computer : ", which is 24 characters, so mid(24) leaves
    // the date alone to compare with today's.
    QCOMPARE(f.text("Label4").mid(24), sys::formatDate(f.dates.formats, QDate::currentDate()));
    // Gives the event loop another 50 ms, so that a move to the root arriving late would be seen
    // by the checks below instead of slipping past them.
    QTest::qWait(50);
    QCOMPARE(f.dirs()->directory(), folder);
    QCOMPARE(f.files()->directory(), folder);
    QCOMPARE(f.text("L_ListBox"), QString::fromUtf8(folder));
    QCOMPARE(f.control<QLineEdit>("Edit1")->text(), nameBox);
    // The one row whose file does not exist expects an empty selection; for the others the
    // selected name is the name asked for, which is empty where a folder alone was given.
    QCOMPARE(f.files()->selectedName(), file == "gone.txt" ? QByteArray() : file);
    QCOMPARE(f.text("Label2").startsWith(QLatin1String(" Modified      : Tuesday   01/12/2026")), dated);
    // The same flag serves for the dates and the commands: both belong to a file that was found
    // and selected, and neither may show for a folder or for a missing file.
    QCOMPARE(f.fileCommandsEnabled(), dated);
    QCOMPARE(QApplication::focusWidget() == f.files(), fileListFocused);
    QVERIFY2(!sys::currentDirectory(f.drive.table()).startsWith("T:"), "the process holds no folder of a drive shown");
}

// Each test starts in T:\sub, so a row that expects T:\sub with no file and a failure box, or with
// the drag not taken, says that the lists did not move.
void TestDesktopHabits::droppedPlaceIsShown_data()
{
    QTest::addColumn<QList<QByteArray>>("dropped"); // paths on T:, or full addresses ("http:...")
    QTest::addColumn<QString>("onto"); // the control it is dropped on; empty: the window's free space
    QTest::addColumn<bool>("taken"); // whether the window takes the drag
    QTest::addColumn<QByteArray>("folder"); // the folder shown after the drop
    QTest::addColumn<QByteArray>("file"); // the file selected and focused; empty: none
    QTest::addColumn<QString>("box"); // how the failure box ends; empty: none

    using Paths = QList<QByteArray>;
    const QString window;
    QTest::newRow("a folder: shown") << Paths{"sub/inner"} << window << true << QByteArray("T:\\sub\\inner")
                                     << QByteArray() << QString();
    QTest::newRow("a file: its folder, the file selected and focused")
        << Paths{"root.txt"} << window << true << QByteArray("T:\\") << QByteArray("root.txt") << QString();
    // The byte E9 followed by a full stop is no valid UTF-8. The row shows that a name goes from
    // the address to the selection by its bytes, without passing through a text that would lose
    // them.
    QTest::newRow("a name that is not UTF-8") << Paths{"sub/inner/caf\xe9.txt"} << window << true
                                              << QByteArray("T:\\sub\\inner") << QByteArray("caf\xe9.txt") << QString();
    QTest::newRow("a folder dropped on the name box: shown, the name untouched")
        << Paths{"sub/inner"} << QStringLiteral("Edit1") << true << QByteArray("T:\\sub\\inner") << QByteArray()
        << QString();
    QTest::newRow("a file dropped on the file list: selected")
        << Paths{"sub/c.txt"} << QStringLiteral("FileListBox1") << true << QByteArray("T:\\sub") << QByteArray("c.txt")
        << QString();
    // The drag is still taken here. Whether the place exists is settled at the drop, and the
    // answer then is a box and not a refused drag.
    QTest::newRow("a file gone: a box, the lists stay")
        << Paths{"sub/gone.txt"} << window << true << QByteArray("T:\\sub") << QByteArray()
        << QStringLiteral(": No such file or directory.");
    QTest::newRow("a hidden file: a box, the lists stay")
        << Paths{"sub/.hidden"} << window << true << QByteArray("T:\\sub") << QByteArray()
        << QStringLiteral(": the window lists no hidden file, device, pipe or socket.");
    QTest::newRow("two places at once: not taken")
        << Paths{"sub/b.txt", "sub/c.txt"} << window << false << QByteArray("T:\\sub") << QByteArray() << QString();
    QTest::newRow("a web address: not taken") << Paths{"http://example.invalid/a.txt"} << window << false
                                              << QByteArray("T:\\sub") << QByteArray() << QString();
}

// A folder or file dragged from a file manager and dropped on the window is
// shown as `folvik PLACE` opens it, or refused in a box with its words.
void TestDesktopHabits::droppedPlaceIsShown()
{
    QFETCH(QList<QByteArray>, dropped);
    QFETCH(QString, onto);
    QFETCH(bool, taken);
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, file);
    QFETCH(QString, box);

    Fixture f(WindowPlace{"T:\\sub", {}});
    // Made after the fixture has built its drive and before the window is shown; the row with the
    // name that is not UTF-8 drops it.
    f.drive.makeFile("sub/inner/caf\xe9.txt");
    QVERIFY(f.showActive());
    QList<QUrl> urls;
    for (const QByteArray &each : dropped) {
        // A colon marks an entry as a complete address. The others are turned into host paths and
        // percent-encoded byte by byte, with "/" kept: "caf\xe9.txt" becomes "caf%E9.txt". The
        // result is plain ASCII, so fromLatin1 loses nothing.
        urls.append(each.contains(':') ? QUrl(QString::fromLatin1(each))
                                       : QUrl(QStringLiteral("file://")
                                              + QString::fromLatin1(f.drive.host(each).toPercentEncoding("/"))));
    }
    QMimeData carried; // as a file manager offers it: the addresses, and them as text
    carried.setUrls(urls);
    QStringList asText;
    for (const QUrl &url : std::as_const(urls))
        asText.append(url.toString());
    carried.setText(asText.join(u'\n'));
    // Some rows drop on a control that might handle a drop by itself, such as the line edit, which
    // could insert the address as text. The window must get the place there too.
    QWidget *target = onto.isEmpty() ? f.form.get() : f.control<QWidget>(qPrintable(onto));
    const QString nameBox = f.control<QLineEdit>("Edit1")->text();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &carried, Qt::LeftButton, Qt::NoModifier);
    // The event starts out refused, so an accepted state afterwards can only come from the widgets
    // that received it.
    enter.ignore();
    QApplication::sendEvent(target, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    // The drop is sent even where the drag was refused, so the rows that are not taken also show
    // that such a drop changes neither the folder nor the selection.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &carried, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    f.settle();

    // Opening the place and reading its lists may go on in the event loop, hence the checks that
    // try again until the time is up.
    QTRY_COMPARE(f.dirs()->directory(), folder);
    QTRY_COMPARE(f.files()->selectedName(), file);
    QCOMPARE(QApplication::focusWidget() == f.files(), !file.isEmpty());
    QTRY_COMPARE(f.dialogs.messages.size(), box.isEmpty() ? 0 : 1);
    // A drop that selects no file must leave the name box as it was. For the row dropped on Edit1
    // this also shows that the address was not inserted as text.
    if (file.isEmpty())
        QCOMPARE(f.control<QLineEdit>("Edit1")->text(), nameBox);
    if (!box.isEmpty())
        QVERIFY2(f.dialogs.messages.first().text.endsWith(box), qPrintable(f.dialogs.messages.first().text));
}

// Rows that expect Nothing mostly keep b.txt selected while another control has the focus. A key
// handled by the wrong control would then have a file to act on, and the test would see it gone or
// renamed.
void TestDesktopHabits::keys_data()
{
    QTest::addColumn<KeyCase>("press");
    QTest::addColumn<Outcome>("outcome");

    const auto none = Qt::NoModifier;
    QTest::newRow("Enter on a file: Execute")
        << KeyCase{"FileListBox1", "b.txt", Qt::Key_Return, none} << Outcome::Opened;
    QTest::newRow("keypad Enter on a file: Execute")
        << KeyCase{"FileListBox1", "b.txt", Qt::Key_Enter, Qt::KeypadModifier} << Outcome::Opened;
    QTest::newRow("Del on a file: Delete, confirmed")
        << KeyCase{"FileListBox1", "b.txt", Qt::Key_Delete, none} << Outcome::Deleted;
    QTest::newRow("F2 on a file: Rename") << KeyCase{"FileListBox1", "b.txt", Qt::Key_F2, none} << Outcome::Renamed;
    QTest::newRow("Del in the folder list deletes no file")
        << KeyCase{"DirectoryListBox1", "b.txt", Qt::Key_Delete, none} << Outcome::Nothing;
    QTest::newRow("F2 in the name box renames nothing")
        << KeyCase{"Edit1", "b.txt", Qt::Key_F2, none} << Outcome::Nothing;
    QTest::newRow("Del with no file selected: the command is disabled")
        << KeyCase{"FileListBox1", "", Qt::Key_Delete, none} << Outcome::Nothing;
    QTest::newRow("Enter with no file selected: nothing opened")
        << KeyCase{"FileListBox1", "", Qt::Key_Return, none} << Outcome::Nothing;
    QTest::newRow("Backspace in the file list: the parent folder")
        << KeyCase{"FileListBox1", "b.txt", Qt::Key_Backspace, none} << Outcome::ToParent;
    QTest::newRow("Backspace in the folder list: the parent folder")
        << KeyCase{"DirectoryListBox1", "", Qt::Key_Backspace, none} << Outcome::ToParent;
    QTest::newRow("Alt+Up on a button: the parent folder")
        << KeyCase{"BBVerif", "", Qt::Key_Up, Qt::AltModifier} << Outcome::ToParent;
    QTest::newRow("Backspace while typing a name edits the name")
        << KeyCase{"Edit1", "b.txt", Qt::Key_Backspace, none} << Outcome::NameEdited;
    QTest::newRow("Alt+Up while typing a name: nothing")
        << KeyCase{"Edit1", "", Qt::Key_Up, Qt::AltModifier} << Outcome::Nothing;
}

// Each key goes through the handler of the control it stands for, and only
// where that control could be used.
void TestDesktopHabits::keys()
{
    QFETCH(KeyCase, press);
    QFETCH(Outcome, outcome);

    // The place given to the window selects the file, so the selection is made without a click and
    // before the key is pressed.
    Fixture f(WindowPlace{"T:\\sub", press.select});
    QVERIFY(f.showActive());
    // Both answers are queued for every row, also where no question is expected. If a key wrongly
    // started Delete or Rename, the queued answer would let it go through and the checks on the
    // disk would fail.
    f.dialogs.answers.enqueue(sys::Answer::Ok);
    f.dialogs.inputAnswers.enqueue(QStringLiteral("renamed"));
    auto *edit = f.control<QLineEdit>("Edit1");
    const QString nameBox = edit->text();
    QWidget *focus = f.control<QWidget>(press.focus);
    focus->setFocus();
    // Puts the cursor at the end with nothing marked, so that Backspace takes exactly one
    // character: "b.txt" becomes "b.tx", which is what chopped(1) expects below.
    if (focus == edit)
        edit->end(false);
    QTest::keyClick(focus, press.key, press.modifiers);
    f.settle();

    // access() gives 0 when the file is there. Both Delete and Rename make the name b.txt vanish;
    // renamed.txt, checked below, tells the two apart, since the typed name "renamed" keeps the
    // old extension.
    const bool bExists = access(f.drive.host("sub/b.txt").constData(), F_OK) == 0;
    QCOMPARE(f.shell.opened.size(), outcome == Outcome::Opened ? 1 : 0);
    QCOMPARE(bExists, outcome != Outcome::Deleted && outcome != Outcome::Renamed);
    QCOMPARE(access(f.drive.host("sub/renamed.txt").constData(), F_OK) == 0, outcome == Outcome::Renamed);
    // Checked for every row: a key that opens, deletes, renames or edits must also leave the
    // folder as it was.
    QCOMPARE(f.dirs()->directory(), QByteArray(outcome == Outcome::ToParent ? "T:\\" : "T:\\sub"));
    if (outcome == Outcome::NameEdited)
        QCOMPARE(edit->text(), nameBox.chopped(1));
    // A wrong command could open its question and still change nothing on the disk, so the silence
    // of the dialogs is checked as well as the files.
    if (outcome == Outcome::Nothing) {
        QVERIFY(f.dialogs.messages.isEmpty() && f.dialogs.inputs.isEmpty());
        QCOMPARE(edit->text(), nameBox);
    }
}

void TestDesktopHabits::doubleClickOnAFileExecutesIt()
{
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    f.dirs()->setDirectory("T:\\sub");
    f.settle();
    // The row is found by name and its place asked of the view, so the test does not depend on row
    // heights or on the order of the files.
    const QRect row = f.files()->visualRect(f.files()->model()->index(f.files()->rowOf(QStringLiteral("c.txt")), 0));
    // A plain click selects the row first, as happens on a desktop. The list of opened files must
    // then hold one host path, so neither the click nor the double click may open the file a
    // second time.
    QTest::mouseClick(f.files()->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(f.files()->viewport(), Qt::LeftButton, {}, row.center());
    f.settle();
    QCOMPARE(f.shell.opened, QList<QByteArray>{f.drive.host("sub/c.txt")});
    // Below the last row there is no file: nothing more is opened.
    QTest::mouseDClick(f.files()->viewport(), Qt::LeftButton, {}, QPoint(5, f.files()->viewport()->height() - 3));
    QCOMPARE(f.shell.opened.size(), 1);
}

namespace {

// A window shown and active in T:\sub, its folder watched.
void showInSub(Fixture &f)
{
    QVERIFY(f.showActive());
    QCOMPARE(f.dirs()->directory(), QByteArray("T:\\sub"));
    QTest::qWait(100); // the watch is added through the volume boundary
}

// Another program's change shows within about a second (inotify, coalesced).
constexpr int FollowsWithinMs = 2000;

} // namespace

// Each command runs in the host folder behind T:\sub. The expected rows are complete lists, so a
// row too many, a missing one or a wrong order fails as well.
void TestDesktopHabits::listsFollowTheDisk_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");

    // The folder list begins with the way down to the folder shown, the root in lower case and
    // then "sub". The sub-folders follow, which is the part the commands change.
    const QStringList path{"t:\\", "sub"};
    QTest::newRow("file created") << QByteArray("touch new.txt") << QStringList{"A.exe", "b.txt", "c.txt", "new.txt"}
                                  << path + QStringList{"inner"};
    QTest::newRow("file removed") << QByteArray("rm c.txt") << QStringList{"A.exe", "b.txt"}
                                  << path + QStringList{"inner"};
    QTest::newRow("file renamed") << QByteArray("mv c.txt d.txt") << QStringList{"A.exe", "b.txt", "d.txt"}
                                  << path + QStringList{"inner"};
    QTest::newRow("folder created") << QByteArray("mkdir more") << QStringList{"A.exe", "b.txt", "c.txt"}
                                    << path + QStringList{"inner", "more"};
    QTest::newRow("folder renamed") << QByteArray("mv inner outer") << QStringList{"A.exe", "b.txt", "c.txt"}
                                    << path + QStringList{"outer"};
    QTest::newRow("hidden file created: nothing shows")
        << QByteArray("touch .quiet") << QStringList{"A.exe", "b.txt", "c.txt"} << path + QStringList{"inner"};
}

// Another program changes the folder shown: both lists show the change.
void TestDesktopHabits::listsFollowTheDisk()
{
    QFETCH(QByteArray, command);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);

    Fixture f(WindowPlace{"T:\\sub", {}});
    showInSub(f);
    QProcess shell;
    shell.setWorkingDirectory(QFile::decodeName(f.drive.host("sub")));
    // The change is made by a separate process, so the window can learn of it from the disk alone
    // and not from anything done inside this program.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromUtf8(command)});
    QVERIFY(shell.waitForFinished());
    // The lists are compared one after the other, each with its own time limit, because they need
    // not be refreshed in the same turn of the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(f.files()), files, FollowsWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(f.dirs()), folders, FollowsWithinMs);
    QVERIFY(f.dialogs.messages.isEmpty());
}

// The selected file stays selected, its name box as the user left it, and
// its date lines shown, while other files come and go.
void TestDesktopHabits::readingAgainKeepsSelectionAndNameBox()
{
    Fixture f(WindowPlace{"T:\\sub", "b.txt"});
    showInSub(f);
    auto *edit = f.control<QLineEdit>("Edit1");
    QCOMPARE(edit->text(), QStringLiteral("b.txt"));
    // The new name sorts before b.txt, which therefore moves down from row 1 to row 2. A selection
    // kept by row number would now be on another file, so it has to be found again by name.
    f.drive.makeFile("sub/a-new.txt");
    QTRY_VERIFY_WITH_TIMEOUT(f.files()->rowOf(QStringLiteral("a-new.txt")) >= 0, FollowsWithinMs);
    QCOMPARE(f.files()->selectedName(), QByteArray("b.txt"));
    QCOMPARE(edit->text(), QStringLiteral("b.txt"));
    QVERIFY(f.text("Label2").startsWith(QLatin1String(" Modified      : Tuesday   01/12/2026")));
    QVERIFY(f.fileCommandsEnabled());

    // A name being typed is not overwritten.
    edit->setText(QStringLiteral("typed.txt"));
    // The name box now says "typed.txt" while b.txt is still selected. Reading the list again must
    // bring neither of them into line with the other.
    f.drive.makeFile("sub/z-new.txt");
    QTRY_VERIFY_WITH_TIMEOUT(f.files()->rowOf(QStringLiteral("z-new.txt")) >= 0, FollowsWithinMs);
    QCOMPARE(edit->text(), QStringLiteral("typed.txt"));
    QCOMPARE(f.files()->selectedName(), QByteArray("b.txt"));
}

void TestDesktopHabits::selectedFileGoneOrChanged()
{
    // Two changes to one selected file, in this order because the second removes it: first its
    // times, which must refresh the lines without a click, then its name.
    Fixture f(WindowPlace{"T:\\sub", "b.txt"});
    showInSub(f);
    // Changed: its date lines are read again.
    f.drive.setTimes("sub/b.txt", testsupport::paris(2026, 12, 2, 0, 0), testsupport::paris(2026, 12, 2, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(f.text("Label2").startsWith(QLatin1String(" Modified      : Wednesday 02/12/2026")),
                             FollowsWithinMs);
    // Gone: nothing selected, the name box shows the mask, no date lines.
    QCOMPARE(unlink(f.drive.host("sub/b.txt").constData()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.control<QLineEdit>("Edit1")->text(), QStringLiteral("*.*"), FollowsWithinMs);
    QVERIFY(f.files()->selectedName().isEmpty());
    QVERIFY(f.dateLinesEmpty());
    QVERIFY(f.fileCommandsDisabled());
}

// Nothing changes under a question the user is reading.
void TestDesktopHabits::readingAgainWaitsForADialog()
{
    Fixture f(WindowPlace{"T:\\sub", "b.txt"});
    showInSub(f);
    // A modal child of the window stands in for a question. It is shown and not run with exec(),
    // so the test keeps control while the dialog is open.
    QDialog question(f.form.get());
    question.setModal(true);
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    f.drive.makeFile("sub/new.txt");
    // Waits the whole time in which a change would otherwise have appeared; the -1 below then
    // means that the reading was held back and not merely slow.
    QTest::qWait(FollowsWithinMs);
    QCOMPARE(f.files()->rowOf(QStringLiteral("new.txt")), -1);
    question.close();
    // The change seen during the dialog must not be forgotten: it shows after the dialog closes,
    // without another change on the disk to trigger it.
    QTRY_VERIFY_WITH_TIMEOUT(f.files()->rowOf(QStringLiteral("new.txt")) >= 0, FollowsWithinMs);
    QCOMPARE(f.files()->selectedName(), QByteArray("b.txt"));
}

void TestDesktopHabits::shownFolderGoneMovesToItsParent()
{
    Fixture f(WindowPlace{"T:\\sub\\inner", {}});
    // Made after the window was built, and entered with setDirectory once the activation is over,
    // so the folder shown lies two levels below T:\sub.
    f.drive.makeDir("sub/inner/deeper");
    f.form->show();
    QVERIFY(QTest::qWaitFor([&] { return f.activated(); }));
    f.dirs()->setDirectory("T:\\sub\\inner\\deeper");
    QTest::qWait(100);
    // rmdir removes empty folders only, so the inner one goes first. Since its parent goes too,
    // the nearest folder left is T:\sub; the status line still names the folder that was shown,
    // not the level between.
    QCOMPARE(rmdir(f.drive.host("sub/inner/deeper").constData()), 0);
    QCOMPARE(rmdir(f.drive.host("sub/inner").constData()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.dirs()->directory(), QByteArray("T:\\sub"), FollowsWithinMs);
    QCOMPARE(f.form->statusBar()->currentMessage(), QStringLiteral("T:\\sub\\inner\\deeper is gone; showing T:\\sub."));
    f.settle();
    QCOMPARE(rowsOf(f.files()), (QStringList{"A.exe", "b.txt", "c.txt"}));
    QVERIFY(f.dialogs.messages.isEmpty());
}

// A network volume reports no change made elsewhere: F5 and the window
// becoming active read its folder again.
void TestDesktopHabits::unwatchedVolumeIsReadOnF5AndActivation()
{
    // Declared before the fixture, so the drive and its table are still there while the window is
    // destroyed.
    testsupport::TempDrive network('N', sys::DriveKind::Network);
    network.makeFile("first.txt");
    Fixture f(network.table(), WindowPlace{"N:\\", {}});
    f.form->show();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    f.settle();
    QCOMPARE(rowsOf(f.files()), QStringList{"first.txt"});
    network.makeFile("second.txt");
    // Waits as long as a watched folder would need, to show that the list stays as it was until
    // something asks for a reading.
    QTest::qWait(FollowsWithinMs);
    QCOMPARE(rowsOf(f.files()), QStringList{"first.txt"});
    QTest::keyClick(f.files(), Qt::Key_F5);
    QTRY_COMPARE(rowsOf(f.files()), (QStringList{"first.txt", "second.txt"}));

    network.makeFile("third.txt");
    // A second window takes the activation away. Without it the main window would already be
    // active, and activating it again would bring no change of state to react to.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    f.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QTRY_COMPARE(rowsOf(f.files()), (QStringList{"first.txt", "second.txt", "third.txt"}));
}

void TestDesktopHabits::focusFrameStandsOut_data()
{
    // The depth selects the colour scheme, 8 for the design colours and 32 for the pale ones.
    // Crossed with the two palettes this gives four rows, as a frame colour may stand out in one
    // pair and vanish in another.
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("depth");

    QTest::newRow("light palette, pale colours") << false << 32;
    QTest::newRow("light palette, design colours") << false << 8;
    QTest::newRow("dark palette, pale colours") << true << 32;
    QTest::newRow("dark palette, design colours") << true << 8;
}

// Every control reached with Tab shows a frame round it that stands out
// from the window's background by at least 3:1, drawn on screen.
void TestDesktopHabits::focusFrameStandsOut()
{
    QFETCH(bool, dark);
    QFETCH(int, depth);
    // Built for the dark rows alone, and declared outside the block below so that the window is
    // destroyed while the palette still stands.
    std::optional<DarkPalette> darkPalette;
    if (dark)
        darkPalette.emplace();
    {
        Fixture f("sub", depth);
        f.form->show();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        auto *ring = f.form->findChild<widgets::FocusRing *>();
        QVERIFY(ring);
        QWidget *area = f.control<QWidget>("centralwidget");
        const QColor background = area->palette().color(area->backgroundRole());
        f.control<QWidget>("BBVerif")->setFocus();
        QSet<QWidget *> seen;
        // Goes round the tab order from BBVerif until a control comes up a second time. The limit
        // of 20 ends the loop should the focus wander without repeating.
        for (int tabs = 0; tabs < 20; ++tabs) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            if (seen.contains(focused))
                break;
            seen.insert(focused);
            QTRY_COMPARE(ring->target(), focused);
            QVERIFY(ring->isVisible());
            const double ratio = contrast(ring->colour(), background);
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1: %2").arg(focused->objectName()).arg(ratio)));
            // Drawn: the pixel just left of the control's middle is the frame's.
            const QImage shown = area->grab().toImage();
            // One pixel to the left of the control at half its height. The position is relative to
            // the control's parent, so it fits the picture of the central widget for controls that
            // lie directly in it.
            const QPoint outside(focused->x() - 1, focused->y() + focused->height() / 2);
            QCOMPARE(QColor(shown.pixel(outside)).rgb(), ring->colour().rgb());
        }
        // Without this a tab order that came back too early would pass after checking a control or
        // two.
        QVERIFY(seen.contains(f.files()) && seen.contains(f.dirs()) && seen.contains(f.control<QWidget>("Edit1")));
    }
}

// Enlarged by 200 x 100 pixels: the lists grow both ways, the name box and
// the date lines in width, the buttons keep to the right and bottom edges.
void TestDesktopHabits::windowGrowsByItsAnchors()
{
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QCOMPARE(f.files()->geometry(), QRect(8, 144, 145, 148)); // the design at the design size
    QWidget *content = f.control<QWidget>("centralwidget");
    // Measures from a control's bottom right corner to that of the content. A control anchored to
    // the right and bottom edges keeps this distance whatever the size of the window.
    const auto toCorner = [&](const char *name) {
        return content->rect().bottomRight() - f.control<QWidget>(name)->geometry().bottomRight();
    };
    const QPoint verifyToCorner = toCorner("BBVerif");
    const QPoint closeToCorner = toCorner("BitBtn1");
    f.form->resize(f.form->size() + QSize(200, 100));
    // The growth is measured against the design's content of 479 x 301 and not taken as 200 x 100,
    // since the height may differ by a pixel or two. The checks below then use what was really
    // gained.
    QTRY_VERIFY(content->width() > 479 + 100);
    const int dx = content->width() - 479;
    const int dy = content->height() - 301;
    QVERIFY(dy >= 98 && dy <= 102);
    // The two lists share the extra height. With dx 200 and dy 100 the file list becomes (8, 194,
    // 245, 198) and the folder list (8, 41, 245, 150): the lower one moves down by what the upper
    // one gains.
    QCOMPARE(f.files()->geometry(), QRect(8, 144 + dy / 2, 145 + dx / 2, 148 + dy / 2));
    QCOMPARE(f.dirs()->geometry(), QRect(8, 41, 145 + dx / 2, 100 + dy / 2));
    // The right-hand column moves by half the extra width and grows by the other half: with dx 200
    // the label goes from x 163 and width 311 to x 263 and width 411. Its height stays.
    QCOMPARE(f.control<QWidget>("Label1")->geometry(), QRect(163 + dx / 2, 33, 311 + dx / 2, 16));
    QCOMPARE(f.control<QWidget>("Edit1")->geometry(), QRect(163 + dx / 2, 4, 311 + dx / 2, 21));
    QCOMPARE(toCorner("BBVerif"), verifyToCorner);
    QCOMPARE(toCorner("BitBtn1"), closeToCorner);
    // A button keeps its size and takes the full growth as a shift: with 200 x 100 more, (314,
    // 115) becomes (514, 215).
    QCOMPARE(f.control<QWidget>("BBExec")->geometry(), QRect(314 + dx, 115 + dy, 75, 25));
    // Back at the design size, the design again.
    f.form->resize(f.form->size() - QSize(200, 100));
    QTRY_COMPARE(f.files()->geometry(), QRect(8, 144, 145, 148));
}

// The expected minimum takes the smaller of design and screen in each direction by itself. At
// scale 2 the width 479 fits into 512 and stays, while the height 322 is cut to 285.
void TestDesktopHabits::minimumSizeFitsTheScreen_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("minimum");

    const QSize design(479, 322);
    QTest::newRow("1024x600 screen at scale 1") << QSize(1024, 600 - 30) << design;
    QTest::newRow("1024x600 screen at scale 2: the height of the screen") << QSize(512, 300 - 15) << QSize(479, 285);
    QTest::newRow("narrow and low") << QSize(400, 250) << QSize(400, 250);
    // A default QSize is invalid, with -1 both ways. It means that no limit is known and must not
    // be taken as a screen smaller than the design.
    QTest::newRow("no screen known: the design") << QSize() << design;
}

void TestDesktopHabits::minimumSizeFitsTheScreen()
{
    QFETCH(QSize, available);
    QFETCH(QSize, minimum);
    QCOMPARE(window::minimumWindowSize(QSize(479, 322), available), minimum);
}

void TestDesktopHabits::longNamesLoseTheirMiddleAndShowWholeAsTooltip()
{
    Fixture f;
    const QByteArray longName = "file with  two spaces and a name far too long for the row.txt";
    f.drive.makeFile("sub/" + longName);
    f.dirs()->setDirectory("T:\\sub");
    // The file was made after the window had been built, so the list is read again before the row
    // is looked for.
    f.files()->readAgain();
    f.settle();
    const int row = f.files()->rowOf(QString::fromUtf8(longName));
    QVERIFY(row >= 0);
    QCOMPARE(f.files()->textElideMode(), Qt::ElideMiddle);
    QCOMPARE(f.dirs()->textElideMode(), Qt::ElideMiddle);
    // The two spaces in the name must survive in the hint too; a hint treated as rich text, or
    // tidied, would show one.
    QCOMPARE(f.files()->model()->index(row, 0).data(Qt::ToolTipRole).toString(), QString::fromUtf8(longName));
}

// Supplies main() with a QApplication and runs the slots. The .moc file is included below because
// a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestDesktopHabits)
#include "tst_desktophabits.moc"
