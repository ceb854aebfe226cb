// SPDX-License-Identifier: GPL-3.0-or-later
// The main window over a small fixture drive T:, with scripted dialogs and
// a recording opener, for the tests that drive the window as a user does,
// and what those tests look at it with: its lists' rows, a dark desktop
// palette, the contrast between two colours.
#pragma once

#include "app/placereader.h"
#include "support/envguard.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/tempdrive.h"
#include "widgets/directorylistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/rowlistview.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace testsupport {

// A window over a fixture drive, with scripted dialogs and a recording opener.
class Fixture
{
public:
    explicit Fixture(const QByteArray &startIn = "sub", int colorDepth = 32, survey::SurveyFunction survey = {},
                     const WindowPlace &place = {}, const sys::DriveTable &drives = sys::DriveTable(),
                     std::chrono::milliseconds answerTimeLimit = sys::DefaultAnswerTimeLimit)
        : drive(drives), boundary(answerTimeLimit)
    {
        drive.makeDir("sub");
        drive.makeDir("sub/inner");
        drive.makeFile("sub/b.txt");
        drive.makeFile("sub/A.exe");
        drive.makeFile("sub/c.txt");
        drive.makeFile("sub/.hidden");
        drive.makeFile("root.txt");
        drive.setTimes("sub/A.exe", paris(1998, 10, 10, 14, 22), paris(1998, 10, 10, 14, 22));
        drive.setTimes("sub/b.txt", paris(2026, 12, 1, 0, 0), paris(2026, 12, 1, 0, 0));
        QVERIFY(chdir(drive.host(startIn).constData()) == 0);
        // Read before the window is made, so that it opens with its drives
        // (tst_windowstart covers a window that must wait for them).
        drive.table().drives();
        form = std::make_unique<TForm1>(FormServices{&dialogs, &shell, [colorDepth] { return colorDepth; },
                                                     std::move(survey), dates.machine(), drive.table(), boundary,
                                                     app::windowPlaceReader(drive.table(), boundary)},
                                        place);
        settle();
    }
    // The window opened on a place named to it, as `folvik FOLDER` opens it.
    explicit Fixture(const WindowPlace &place) : Fixture("", 32, {}, place) { }
    // The window over a drive table that already shows other drives, its
    // volumes with this time limit (a short one, for a volume that is silent
    // on purpose).
    explicit Fixture(const sys::DriveTable &drives, const WindowPlace &place = {},
                     std::chrono::milliseconds answerTimeLimit = sys::DefaultAnswerTimeLimit)
        : Fixture(place.folder.isEmpty() ? QByteArray("sub") : QByteArray(), 32, {}, place, drives, answerTimeLimit)
    {
    }
    // The window whose volumes have this time limit.
    explicit Fixture(std::chrono::milliseconds answerTimeLimit)
        : Fixture("sub", 32, {}, {}, sys::DriveTable(), answerTimeLimit)
    {
    }
    ~Fixture()
    {
        form.reset();
        chdir("/");
    }

    template<typename T>
    T *control(const char *name) const
    {
        T *found = form->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QString text(const char *label) const { return control<QLabel>(label)->text(); }
    // Whether the window has run its activation step: Label4 then shows today's date.
    bool activated() const { return text("Label4") != QLatin1String("Label4"); }
    // Shows the window; whether it became the active window and was activated in time.
    [[nodiscard]] bool showActive() const
    {
        form->show();
        return QTest::qWaitForWindowActive(form.get()) && QTest::qWaitFor([this] { return activated(); });
    }
    widgets::FileListBox *files() const { return control<widgets::FileListBox>("FileListBox1"); }
    widgets::DirectoryListBox *dirs() const { return control<widgets::DirectoryListBox>("DirectoryListBox1"); }

    // Waits until the window has what it asked of its volumes: the folder
    // read, the date lines, a command's change. A local disk answers within
    // the window's quick wait as a rule, but on a loaded machine the answer
    // may come a moment later, through the event loop, as from a slow volume.
    void settle() const
    {
        QTRY_VERIFY(!files()->isReading() && !dirs()->isWaiting() && boundary.requestsAwaitingAnswer() == 0);
    }

    // Clicks the file list's row that shows `name`, once the list is read,
    // and waits for the date lines; on a volume that is silent on purpose,
    // neither is waited for.
    enum class Volume { Answers, Silent };
    void clickFile(const QString &name, Volume volume = Volume::Answers) const
    {
        if (volume == Volume::Answers)
            settle();
        const int row = files()->rowOf(name);
        QVERIFY(row >= 0);
        const QRect shown = files()->visualRect(files()->model()->index(row, 0));
        QTest::mouseClick(files()->viewport(), Qt::LeftButton, {}, shown.center());
        if (volume == Volume::Answers)
            settle();
    }
    bool fileCommandsEnabled() const
    {
        return control<QPushButton>("BBExec")->isEnabled() && control<QPushButton>("BBSupp")->isEnabled()
            && control<QPushButton>("BBRen")->isEnabled() && control<QCheckBox>("CheckBox1")->isEnabled();
    }
    bool fileCommandsDisabled() const
    {
        return !control<QPushButton>("BBExec")->isEnabled() && !control<QPushButton>("BBSupp")->isEnabled()
            && !control<QPushButton>("BBRen")->isEnabled() && !control<QCheckBox>("CheckBox1")->isEnabled();
    }
    bool dateLinesEmpty() const
    {
        return text("Label1").isEmpty() && text("Label2").isEmpty() && text("Label3").isEmpty();
    }

    testsupport::PinnedDates dates;
    TempDrive drive;
    testsupport::FakeDialogs dialogs;
    FakeShell shell;
    sys::VolumeBoundary boundary; // the window's
    std::unique_ptr<TForm1> form;
};

// The rows a list shows, top to bottom.
inline QStringList rowsOf(const widgets::RowListView *list)
{
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows << list->itemText(row);
    return rows;
}

// The application's palette as a dark desktop theme makes it (light text on
// near black), until the guard goes.
class DarkPalette
{
public:
    DarkPalette() : m_previous(QApplication::palette())
    {
        QPalette dark;
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
            dark.setColor(role, QColor(30, 30, 30));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(role, QColor(240, 240, 240));
        dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(m_previous); }
    DarkPalette(const DarkPalette &) = delete;
    DarkPalette &operator=(const DarkPalette &) = delete;

private:
    QPalette m_previous;
};

// The contrast ratio of two colours as the accessibility guidelines define
// it, from 1 (the same) to 21 (black on white), worked out here on its own
// so that the window's colours are checked against the definition.
inline double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

} // namespace testsupport
