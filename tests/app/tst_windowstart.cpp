// SPDX-License-Identifier: GPL-3.0-or-later
// The window's start before the drive table is known, in a process of its
// own, since the table is read once a process. The worst case a desktop
// meets: a network home whose server has fallen silent, holding the file of
// drive letters, and a stick mounted inside that home. Reading the table
// then waits on both (the letters' and the probes' time limits); the window
// must not: it paints at once, with nothing that carries a letter, and
// fills its lists when the table comes, where it would have opened.
#include "support/envguard.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/fuseserver.h"
#include "support/loopgapwatch.h"
#include "sys/currentdir.h"
#include "sys/drivepath.h"
#include "sys/drives.h"
#include "sys/volumerequest.h"
#include "widgets/directorylistbox.h"
#include "widgets/drivecombobox.h"
#include "widgets/filelistbox.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// The moment the first widget of a window is painted.
class FirstPaint : public QObject
{
public:
    FirstPaint(const QWidget *window, const QElapsedTimer &clock) : m_window(window), m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    FirstPaint(const FirstPaint &) = delete;
    FirstPaint &operator=(const FirstPaint &) = delete;

    bool happened() const { return m_atMs >= 0; }
    qint64 atMs() const { return m_atMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_atMs < 0 && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window)
            m_atMs = m_clock.elapsed();
        return false;
    }

private:
    const QWidget *m_window;
    const QElapsedTimer &m_clock;
    qint64 m_atMs = -1;
};

} // namespace

class TestWindowStart : public QObject
{
    Q_OBJECT

private slots:
    void windowPaintsAtOnceAndFillsInTheDrivesWhenTheyCome();
};

void TestWindowStart::windowPaintsAtOnceAndFillsInTheDrivesWhenTheyCome()
{
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("mounting volumes needs root and /dev/fuse");
    QTemporaryDir base;
    const QByteArray home = QFile::encodeName(base.path()) + "/home";
    QVERIFY(QDir().mkpath(QFile::decodeName(home)));
    testsupport::FallingSilentFuse server(home);
    if (!server.isMounted())
        QSKIP("this machine refuses a FUSE mount");
    const QByteArray stick = home + "/stick";
    if (mount("folvik-stick", stick.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        QSKIP("this machine refuses a tmpfs inside a FUSE volume");
    server.fallSilent();
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", home + "/state");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_STATE_HOME", previousState);
        chdir("/");
    });
    QVERIFY(chdir(base.path().toLocal8Bit().constData()) == 0);
    const QByteArray startedIn = sys::currentHostDirectory();

    testsupport::PinnedDates dates;
    testsupport::FakeDialogs dialogs;
    testsupport::FakeShell shell;
    QElapsedTimer clock;
    clock.start();
    const sys::VolumeBoundary boundary;
    const sys::DriveTable drives({}, boundary); // not read yet: the window makes its first reading
    TForm1 form(FormServices{&dialogs, &shell, [] { return 32; }, {}, dates.machine(), drives, boundary});
    const qint64 madeMs = clock.elapsed();
    testsupport::LoopGapWatch watch;
    FirstPaint firstPaint(&form, clock);
    form.show();
    auto *selector = form.findChild<widgets::DriveComboBox *>(QStringLiteral("DriveComboBox1"));
    auto *dirs = form.findChild<widgets::DirectoryListBox *>(QStringLiteral("DirectoryListBox1"));
    auto *files = form.findChild<widgets::FileListBox *>(QStringLiteral("FileListBox1"));
    auto *today = form.findChild<QLabel *>(QStringLiteral("Label4"));
    QVERIFY(selector && dirs && files && today);

    // Before the table: painted, active, today's date; no letter anywhere.
    QTRY_VERIFY_WITH_TIMEOUT(firstPaint.happened() && !today->text().isEmpty(), 5000);
    QVERIFY2(!drives.isRead(), "the table came before the window painted: nothing was shown without it");
    QCOMPARE(selector->count(), 0);
    QVERIFY(dirs->directory().isEmpty());
    QCOMPARE(files->count(), 0);
    for (const char *label : {"L_ListBox", "Label1", "Label2", "Label3"})
        QVERIFY2(form.findChild<QLabel *>(QLatin1String(label))->text().isEmpty(), label);
    QVERIFY(!selector->isEnabled() && !dirs->isEnabled() && !files->isEnabled());
    QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("BBVerif"))->isEnabled());
    QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Reading the drives..."));

    // The table comes: the lists open at the start folder's drive's root,
    // as the activation step leaves them, and the stick is listed as silent.
    QTRY_VERIFY_WITH_TIMEOUT(!dirs->directory().isEmpty(), 15000);
    const QByteArray root = sys::driveRoot(drives.drivePath(startedIn));
    QTRY_COMPARE(dirs->directory(), root);
    QCOMPARE(selector->count(), drives.drives().size());
    QCOMPARE(selector->drive(), root[0]);
    QVERIFY(selector->isEnabled() && dirs->isEnabled() && files->isEnabled());
    QVERIFY(form.findChild<QPushButton *>(QStringLiteral("BBVerif"))->isEnabled());
    QTRY_VERIFY(form.statusBar()->currentMessage().isEmpty());
    const auto stickDrive = drives.locate(stick);
    QVERIFY(stickDrive);
    QVERIFY(selector->findData(int(stickDrive->drive.letter)) >= 0);
    QCOMPARE(stickDrive->drive.answer, sys::VolumeAnswer::NotAnswering);
    const qint64 longestGap = watch.longestGapMs();
    QVERIFY(dialogs.messages.isEmpty());

    form.close();
    server.closeConnection(); // the requests left behind end
    QTRY_VERIFY(!boundary.isWaiting(sys::VolumeRequest::LetterState, '\0'));
    QTRY_VERIFY(boundary.requestsAwaitingAnswer() == 0);
    qInfo("window made in %lld ms, first painted after %lld ms; the drive table came later", madeMs, firstPaint.atMs());
    qInfo("longest gap between event-loop turns: %lld ms", longestGap);
    // The goals are 100 ms for both; a loaded machine adds to each, and a
    // start that waited for the table would take its time limits (3 s).
    QVERIFY2(firstPaint.atMs() < 1500, qPrintable(QStringLiteral("first painted after %1 ms").arg(firstPaint.atMs())));
    QVERIFY2(longestGap < 300, qPrintable(QStringLiteral("the window froze for %1 ms").arg(longestGap)));
}

QTEST_MAIN(TestWindowStart)
#include "tst_windowstart.moc"
