// SPDX-License-Identifier: GPL-3.0-or-later
// The folder watcher: changes made by another program are reported within
// about a second, a burst of them in a few reports, and a watched volume
// can still be unmounted.
#include "support/tempdrive.h"
#include "sys/folderhandle.h"
#include "sys/folderwatcher.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

using testsupport::TempDrive;

namespace {

using Change = std::function<void(const TempDrive &)>;

// The handle is a temporary that is gone once this returns, so the watcher is given only what
// listed() returned. `relative` is a drive path, with a backslash between folders, while
// drive.host() takes slashes.
sys::ListedFolder listedFolder(const TempDrive &drive, const QByteArray &relative)
{
    return sys::FolderHandle(drive.table(), drive.path(relative)).listed();
}

// Waits for the watch to be added (it goes through the volume boundary).
bool watchAdded(const sys::FolderWatcher &watcher)
{
    // qWaitFor keeps the event loop running while it polls, and gives false after five seconds. A
    // test makes its change only after this has returned true, since a change made before the
    // watch exists need not be reported.
    return QTest::qWaitFor([&] { return watcher.isWatched(); }, 5000);
}

void touch(const QByteArray &hostPath)
{
    // Without O_TRUNC a file that already exists keeps its content; a new one is created empty.
    close(open(hostPath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
}

} // namespace

// Lets a test table carry a std::function in a column. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestFolderWatcher : public QObject
{
    Q_OBJECT
private slots:
    void changesAreReported_data();
    void changesAreReported();
    void changesElsewhereAreNot();
    void burstIsCoalesced();
    void folderRemovedIsReportedAndNotWatchedAgain();
    void networkAndFuseVolumesAreNotWatched_data();
    void networkAndFuseVolumesAreNotWatched();
    void watchedVolumeCanBeUnmounted();
};

void TestFolderWatcher::changesAreReported_data()
{
    // A row holds the change as a function because its drive does not exist yet:
    // changesAreReported() builds a new one for each row and then calls it.
    QTest::addColumn<Change>("change");

    QTest::newRow("file created") << Change([](const TempDrive &d) { touch(d.host("shown/new.txt")); });
    QTest::newRow("folder created") << Change([](const TempDrive &d) { mkdir(d.host("shown/new").constData(), 0755); });
    QTest::newRow("file removed") << Change([](const TempDrive &d) { unlink(d.host("shown/old.txt").constData()); });
    QTest::newRow("file renamed in the folder") << Change([](const TempDrive &d) {
        rename(d.host("shown/old.txt").constData(), d.host("shown/renamed.txt").constData());
    });
    // Only the arrival happens in the watched folder; the source lies beside it, in the root of
    // the drive.
    QTest::newRow("file moved in from elsewhere") << Change(
        [](const TempDrive &d) { rename(d.host("elsewhere.txt").constData(), d.host("shown/moved.txt").constData()); });
    QTest::newRow("file moved out") << Change(
        [](const TempDrive &d) { rename(d.host("shown/old.txt").constData(), d.host("moved-out.txt").constData()); });
    QTest::newRow("file written") << Change([](const TempDrive &d) {
        QFile file(QFile::decodeName(d.host("shown/old.txt")));
        // A failed QVERIFY returns from this lambda only, but the row is still marked as failed.
        // The written bytes reach the disk when `file` is destroyed at the lambda's end.
        QVERIFY(file.open(QIODevice::Append));
        file.write("more");
    });
}

void TestFolderWatcher::changesAreReported()
{
    QFETCH(Change, change);
    TempDrive drive;
    drive.makeDir("shown");
    drive.makeFile("shown/old.txt");
    drive.makeFile("elsewhere.txt");
    sys::FolderWatcher watcher(drive.table(), sys::VolumeBoundary());
    // The spy is connected before watch() is called, so the count of one checked at the end also
    // shows that adding the watch reported nothing.
    QSignalSpy changed(&watcher, &sys::FolderWatcher::changed);
    watcher.watch(listedFolder(drive, "shown"));
    QVERIFY(watchAdded(watcher));

    QElapsedTimer clock;
    clock.start();
    change(drive);
    // The wait is longer than the one second allowed, so a late report fails on the next line with
    // its measured time instead of looking like a missing one.
    QVERIFY(changed.wait(2000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("reported after %1 ms").arg(clock.elapsed())));
    // One change can be several events to the system: touch() creates, opens and closes a file.
    // Three gathering pauses leave time for a wrongly separate second report to arrive and be
    // counted.
    QTest::qWait(int(sys::FolderWatcher::GatherPause.count()) * 3);
    QCOMPARE(changed.count(), 1);
}

// Another folder's changes, and those of the folder shown before, say nothing.
void TestFolderWatcher::changesElsewhereAreNot()
{
    TempDrive drive;
    drive.makeDir("before");
    drive.makeDir("shown");
    drive.makeDir("shown/sub");
    sys::FolderWatcher watcher(drive.table(), sys::VolumeBoundary());
    watcher.watch(listedFolder(drive, "before"));
    QVERIFY(watchAdded(watcher));
    watcher.watch(listedFolder(drive, "shown"));
    QVERIFY(watchAdded(watcher));
    // Connected only after the switch to the second folder, so that nothing reported during the
    // setup counts.
    QSignalSpy changed(&watcher, &sys::FolderWatcher::changed);
    touch(drive.host("before/x"));
    // The watched folder is `shown` itself: a file created one level further down must not count
    // as a change in it.
    touch(drive.host("shown/sub/x"));
    touch(drive.host("y"));
    QVERIFY(!changed.wait(500));
}

// 10^5 entries created and removed as fast as the disk allows: a handful of
// reports (the queue may overflow: that is one report too), never one per entry.
void TestFolderWatcher::burstIsCoalesced()
{
    TempDrive drive;
    drive.makeDir("shown");
    sys::FolderWatcher watcher(drive.table(), sys::VolumeBoundary());
    QSignalSpy changed(&watcher, &sys::FolderWatcher::changed);
    watcher.watch(listedFolder(drive, "shown"));
    QVERIFY(watchAdded(watcher));

    constexpr int Entries = 100000;
    std::atomic<bool> done = false;
    QElapsedTimer clock;
    clock.start();
    // The burst has a thread of its own so that the test's thread can go on running the event
    // loop, and reports arrive while the changes are still being made.
    std::thread burst([&] {
        for (int i = 0; i < Entries; ++i)
            touch(drive.host("shown/f" + QByteArray::number(i)));
        // Every second entry goes again, so 100000 creations are followed by 50000 removals.
        for (int i = 0; i < Entries; i += 2)
            unlink(drive.host("shown/f" + QByteArray::number(i)).constData());
        done = true;
    });
    while (!done)
        QTest::qWait(50);
    burst.join();
    // Whole seconds, rounded down, and read before the closing wait: 7900 ms counts as 7.
    const qint64 seconds = clock.elapsed() / 1000;
    QTest::qWait(int(sys::FolderWatcher::ReportGap.count()) + 500); // the last report
    QVERIFY(changed.count() >= 1);
    // One report a second is allowed, plus two: one for the fraction rounded away and one for the
    // last report, which may come after the clock was read. A burst of 7.9 s may thus give 9.
    QVERIFY2(changed.count() <= seconds + 2,
             qPrintable(QStringLiteral("%1 reports in %2 s").arg(changed.count()).arg(seconds)));
}

void TestFolderWatcher::folderRemovedIsReportedAndNotWatchedAgain()
{
    TempDrive drive;
    drive.makeDir("shown");
    sys::FolderWatcher watcher(drive.table(), sys::VolumeBoundary());
    QSignalSpy changed(&watcher, &sys::FolderWatcher::changed);
    watcher.watch(listedFolder(drive, "shown"));
    QVERIFY(watchAdded(watcher));
    QCOMPARE(rmdir(drive.host("shown").constData()), 0);
    QVERIFY(changed.wait(2000));
    // Checked without a further wait: the watch must already be gone when the report arrives.
    QVERIFY(!watcher.isWatched());
}

void TestFolderWatcher::networkAndFuseVolumesAreNotWatched_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("fileSystem");
    QTest::addColumn<bool>("reports");

    QTest::newRow("fixed ext4") << int(sys::DriveKind::Fixed) << QByteArray("ext4") << true;
    QTest::newRow("RAM disk") << int(sys::DriveKind::RamDisk) << QByteArray("tmpfs") << true;
    QTest::newRow("removable vfat") << int(sys::DriveKind::Removable) << QByteArray("vfat") << true;
    QTest::newRow("network nfs4") << int(sys::DriveKind::Network) << QByteArray("nfs4") << false;
    QTest::newRow("network sshfs") << int(sys::DriveKind::Network) << QByteArray("fuse.sshfs") << false;
    // The kind alone does not decide: this drive is Fixed like the ext4 one, and only its file
    // system rules it out.
    QTest::newRow("FUSE image, fixed") << int(sys::DriveKind::Fixed) << QByteArray("fuse.fuse-zip") << false;
    QTest::newRow("fuseblk disk") << int(sys::DriveKind::Fixed) << QByteArray("fuseblk") << false;
}

void TestFolderWatcher::networkAndFuseVolumesAreNotWatched()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, fileSystem);
    QFETCH(bool, reports);
    // Nothing is mounted here. The answer is taken from a Drive with just its kind and file system
    // filled in.
    sys::Drive drive;
    drive.kind = sys::DriveKind(kind);
    drive.fileSystem = fileSystem;
    QCOMPARE(sys::reportsChanges(drive), reports);
}

// The watch holds nothing on the volume: it unmounts at once (not lazily),
// and the watcher says the folder changed.
void TestFolderWatcher::watchedVolumeCanBeUnmounted()
{
    if (geteuid() != 0)
        QSKIP("mounting a volume needs root");
    TempDrive drive;
    drive.makeDir("mnt");
    const QByteArray host = drive.host("mnt");
    if (mount("folvik-test", host.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        QSKIP("this machine refuses to mount a tmpfs");
    // Made after the mount, so that the folder lies on the tmpfs and not in the directory beneath
    // it.
    QCOMPARE(mkdir((host + "/shown").constData(), 0755), 0);
    sys::FolderWatcher watcher(drive.table(), sys::VolumeBoundary());
    QSignalSpy changed(&watcher, &sys::FolderWatcher::changed);
    watcher.watch(listedFolder(drive, "mnt\\shown"));
    QVERIFY(watchAdded(watcher));

    int failure = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        failure = umount2(host.constData(), 0) == 0 ? 0 : errno;
        // Success (0) and errors other than EBUSY end the loop at once; a busy volume is tried 20
        // times, 50 ms apart, for about a second.
        if (failure != EBUSY)
            break;
        QTest::qWait(50); // another process looking at every volume holds it for one call
    }
    // Detached before the comparison below, which returns from the test on failure and would leave
    // the volume mounted in the temporary drive.
    if (failure != 0)
        umount2(host.constData(), MNT_DETACH);
    // Compared as text so that a failure prints the system's message; success compares two empty
    // strings.
    QCOMPARE(failure == 0 ? QString() : QString::fromLocal8Bit(strerror(failure)), QString());
    QVERIFY(changed.wait(2000));
    QVERIFY(!watcher.isWatched());
}

// No display is needed, but the application object is, for the event loop that the waits and the
// spies run.
QTEST_GUILESS_MAIN(TestFolderWatcher)
#include "tst_folderwatcher.moc"
