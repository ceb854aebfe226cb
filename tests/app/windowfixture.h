// SPDX-License-Identifier: GPL-3.0-or-later
// The main window over a small fixture drive T:, with scripted dialogs and
// a recording opener, for the tests that drive the window as a user does.
#pragma once

#include "app/Unit1.h"
#include "support/envguard.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/tempdrive.h"
#include "widgets/directorylistbox.h"
#include "widgets/filelistbox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace testsupport {

// A window over a fixture drive, with scripted dialogs and a recording opener.
class Fixture
{
public:
    explicit Fixture(const QByteArray &startIn = "sub", int colorDepth = 32, scan::SurveyFunction survey = {},
                     const WindowPlace &place = {})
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
        form = std::make_unique<TForm1>(
            FormServices{&dialogs, &shell, [colorDepth] { return colorDepth; }, std::move(survey)}, place);
        settle();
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
    widgets::FileListBox *files() const { return control<widgets::FileListBox>("FileListBox1"); }
    widgets::DirectoryListBox *dirs() const { return control<widgets::DirectoryListBox>("DirectoryListBox1"); }

    // Waits until the window has what it asked of its volumes: the folder
    // read, the date lines, a command's change. A local disk answers within
    // the window's quick wait as a rule, but on a loaded machine the answer
    // may come a moment later, through the event loop, as from a slow volume.
    void settle() const
    {
        QTRY_VERIFY(!files()->isReading() && !dirs()->isWaiting() && sys::requestsAwaitingAnswer() == 0);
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
    std::unique_ptr<TForm1> form;
};

} // namespace testsupport
