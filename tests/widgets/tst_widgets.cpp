// SPDX-License-Identifier: GPL-3.0-or-later
// The browsing controls on their own: drive texts, directory lines, the
// shortened path label, and folders read in slices.
#include "support/fuseserver.h"
#include "support/silentfusemount.h"
#include "support/tempdrive.h"
#include "sys/currentdir.h"
#include "sys/drives.h"
#include "sys/errors.h"
#include "sys/errortext.h"
#include "sys/volumeusage.h"
#include "widgets/directorylistbox.h"
#include "widgets/drivecombobox.h"
#include "widgets/filelistbox.h"
#include "widgets/glyphs.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using sys::Drive;
using sys::DriveKind;
using testsupport::SilentFuseMount;
using testsupport::TempDrive;

Q_DECLARE_METATYPE(Drive)

class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    void driveEntryTexts_data();
    void driveEntryTexts();
    void directoryLinesShowThePathThenSortedSubDirectories();
    void changingDirectoryInformsFileListAndLabel();
    void pathLabelIsShortenedFromTheFront();
    void driveSelectorAnnouncesItsDriveAndFollowsPicks();
    void driveWhoseFolderVanishedOpensAtTheNearestFolderLeft_data();
    void driveWhoseFolderVanishedOpensAtTheNearestFolderLeft();
    void driveThatNoLongerAnswersFailsAsNotReady();
    void executablesHaveTheirOwnGlyph();
    void ramDiskHasItsOwnGlyph();
    void largeFoldersAreReadInSlicesFromTheEventLoop();
    void directoryListFollowsEachReadingOfTheFileList();
    void linksAreListedByWhereTheyLead_data();
    void linksAreListedByWhereTheyLead();
    void namesWithABackslashAreListedAndEntered();
    void driveEntriesHintTheirMountPointTypeAndSize();
    void selectorGoesOnThroughAMountStormBesideASilentDrive();
    void aVolumeInsideASilentOneHoldsNeitherTheListNorAMountChange();
};

void TestWidgets::driveEntryTexts_data()
{
    QTest::addColumn<Drive>("drive");
    QTest::addColumn<QString>("text");
    QTest::newRow("fixed with label") << Drive{'C', DriveKind::Fixed, "/", "System", {}} << "c: [system]";
    QTest::newRow("fixed without label") << Drive{'D', DriveKind::Fixed, "/home", {}, {}} << "d: []";
    QTest::newRow("removable shows the letter only")
        << Drive{'E', DriveKind::Removable, "/media/x", "STICK", {}} << "e:";
    QTest::newRow("CD-ROM") << Drive{'F', DriveKind::CdRom, "/mnt/iso", "DEBIAN_12", {}} << "f: [debian_12]";
    QTest::newRow("RAM disk") << Drive{'G', DriveKind::RamDisk, "/tmp", {}, {}} << "g: []";
    QTest::newRow("network shows the connection")
        << Drive{'H', DriveKind::Network, "/mnt/s", {}, "//Server/Share"} << "h: //server/share";
    QTest::newRow("network without connection") << Drive{'I', DriveKind::Network, "/mnt/t", "NAS", {}} << "i: [nas]";
}

void TestWidgets::driveEntryTexts()
{
    QFETCH(Drive, drive);
    QFETCH(QString, text);
    QCOMPARE(widgets::DriveComboBox::entryText(drive), text);
}

void TestWidgets::directoryLinesShowThePathThenSortedSubDirectories()
{
    TempDrive drive;
    drive.makeDir("top");
    for (const char *name : {"top/beta", "top/Alpha", "top/.hidden", "top/gamma"})
        drive.makeDir(name);
    drive.makeFile("top/file.txt");
    widgets::DirectoryListBox list;
    list.setDrives(drive.table());
    list.setDirectory(drive.path("top"));
    QStringList lines;
    for (int row = 0; row < list.count(); ++row)
        lines << list.itemText(row);
    QCOMPARE(lines, (QStringList{"t:\\", "top", "Alpha", "beta", "gamma"}));
    QCOMPARE(list.directoryOfRow(0), QByteArray("T:\\"));
    QCOMPARE(list.directoryOfRow(2), QByteArray("T:\\top\\Alpha"));
    QCOMPARE(list.currentRow(), 1);
    chdir("/");
}

void TestWidgets::changingDirectoryInformsFileListAndLabel()
{
    TempDrive drive;
    drive.makeDir("a");
    drive.makeFile("a/one.txt");
    drive.makeFile("a/TWO.BAT");
    widgets::DirectoryListBox list;
    list.setDrives(drive.table());
    widgets::FileListBox files;
    files.setDrives(drive.table());
    QLabel label;
    label.resize(145, 13);
    list.setFileList(&files);
    list.setDirLabel(&label);
    QSignalSpy changed(&list, &widgets::DirectoryListBox::directoryChanged);
    QSignalSpy filesChanged(&files, &widgets::FileListBox::fileChanged);
    list.setDirectory(drive.path("a"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(filesChanged.count(), 1);
    QCOMPARE(files.count(), 2);
    QCOMPARE(label.text(), QStringLiteral("T:\\a"));
    list.setDirectory(drive.path("a"));
    QCOMPARE(changed.count(), 1); // the same directory changes nothing
    char buffer[4096];
    QVERIFY2(!QByteArray(getcwd(buffer, sizeof buffer)).startsWith(drive.host()), "the folder shown is not held");
}

void TestWidgets::pathLabelIsShortenedFromTheFront()
{
    QLabel label;
    const QString path = QStringLiteral("C:\\a rather long folder name\\another long folder\\last");
    const QString shortened = widgets::minimizedPath(path, label, 145);
    QVERIFY2(shortened.startsWith(QLatin1String("C:\\...\\")), qPrintable(shortened));
    QVERIFY(shortened.endsWith(QLatin1String("\\last")));
    QVERIFY(QFontMetrics(label.font()).horizontalAdvance(shortened) <= 145);
    QCOMPARE(widgets::minimizedPath(QStringLiteral("C:\\x"), label, 145), QStringLiteral("C:\\x"));
}

void TestWidgets::driveSelectorAnnouncesItsDriveAndFollowsPicks()
{
    TempDrive t('T');
    TempDrive u(t.table(), 'U');
    t.makeDir("work");
    widgets::DirectoryListBox list;
    list.setDrives(t.table());
    list.setDirectory(t.path("work"));
    widgets::DriveComboBox drives;
    drives.setDrives(t.table(), sys::VolumeBoundary());
    QSignalSpy driveChanged(&drives, &widgets::DriveComboBox::driveChanged);
    QSignalSpy directoryChanged(&list, &widgets::DirectoryListBox::directoryChanged);
    drives.setDirList(&list);
    QCOMPARE(driveChanged.count(), 1); // once, as the control is set up
    QCOMPARE(drives.drive(), 'T');

    // Picking a drive moves the list there, then the selector announces the change:
    // a handler of both hears of it twice.
    drives.setDrive('U');
    QCOMPARE(directoryChanged.count(), 1);
    QCOMPARE(driveChanged.count(), 2);
    QCOMPARE(list.directory(), QByteArray("U:\\"));
    drives.setDrive('T');
    QCOMPARE(list.directory(), QByteArray("T:\\work"));

    // A drive that cannot be entered: the failure goes to the window and the selector goes back.
    QVERIFY(rmdir(u.host().constData()) == 0);
    const int unreachable = drives.findData(int('U'));
    QString reported;
    connect(&drives, &widgets::DriveComboBox::failed, this, [&](const std::exception_ptr &failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const sys::PlatformError &error) {
            reported = sys::failureText(error);
        }
    });
    emit drives.activated(unreachable);
    QCOMPARE(reported, QStringLiteral("Erreur E/S 2."));
    QCOMPARE(drives.drive(), 'T');
    QCOMPARE(list.directory(), QByteArray("T:\\work"));
    QVERIFY(mkdir(u.host().constData(), 0755) == 0);
    chdir("/");
}

void TestWidgets::driveWhoseFolderVanishedOpensAtTheNearestFolderLeft_data()
{
    QTest::addColumn<QByteArray>("removed");
    QTest::addColumn<QByteArray>("opensAt");
    QTest::newRow("the folder itself") << QByteArray("keep/tmpdir/inner") << QByteArray("T:\\keep\\tmpdir");
    QTest::newRow("a folder above it") << QByteArray("keep/tmpdir") << QByteArray("T:\\keep");
    QTest::newRow("everything below the root") << QByteArray("keep") << QByteArray("T:\\");
}

// Another program removed the folder a drive was left in: picking the drive
// again opens the nearest folder that is still there, with no failure.
void TestWidgets::driveWhoseFolderVanishedOpensAtTheNearestFolderLeft()
{
    QFETCH(QByteArray, removed);
    QFETCH(QByteArray, opensAt);
    TempDrive t('T');
    TempDrive u(t.table(), 'U');
    t.makeDir("keep");
    t.makeDir("keep/tmpdir");
    t.makeDir("keep/tmpdir/inner");
    widgets::DirectoryListBox list;
    list.setDrives(t.table());
    widgets::DriveComboBox drives;
    drives.setDrives(t.table(), sys::VolumeBoundary());
    drives.setDirList(&list);
    list.setDirectory(t.path("keep/tmpdir/inner"));
    drives.setDrive('U');
    QVERIFY(QDir(QString::fromUtf8(t.host(removed))).removeRecursively());
    QSignalSpy failures(&drives, &widgets::DriveComboBox::failed);
    emit drives.activated(drives.findData(int('T')));
    QCOMPARE(failures.count(), 0);
    QCOMPARE(list.directory(), opensAt);
    QCOMPARE(drives.drive(), 'T');
    chdir("/");
}

// A network drive whose server stopped answering: picking it must not hold
// the window until the server comes back (which may be never), even from a
// folder several levels down; it fails as not ready, and the selector shows
// the lists' drive again.
void TestWidgets::driveThatNoLongerAnswersFailsAsNotReady()
{
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("no /dev/fuse here to stand in for a volume that no longer answers");
    TempDrive t('T');
    TempDrive n(t.table(), 'N', DriveKind::Network);
    n.makeDir("a");
    n.makeDir("a/b");
    // Short, for the silent volume; long enough for the local folders read first.
    const sys::VolumeBoundary boundary(std::chrono::milliseconds(200));
    widgets::DirectoryListBox list;
    list.setDrives(t.table());
    list.setBoundary(boundary);
    widgets::DriveComboBox drives;
    drives.setDrives(t.table(), boundary);
    drives.setDirList(&list);
    list.setDirectory(n.path("a/b"));
    list.setDirectory(t.path());
    SilentFuseMount silent(n.host());
    if (!silent.isMounted())
        QSKIP("mounting a FUSE volume needs CAP_SYS_ADMIN");

    // Should the pick wait on the volume, the watchdog ends the wait by closing the connection.
    std::mutex mutex;
    std::condition_variable pickEnded;
    bool ended = false;
    bool watchdogFired = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!pickEnded.wait_for(lock, std::chrono::seconds(20), [&] { return ended; })) {
            watchdogFired = true;
            silent.closeConnection();
        }
    });
    QStringList reported;
    const auto report = [&](const std::exception_ptr &failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const sys::PlatformError &error) {
            reported << sys::failureText(error);
        }
    };
    // The drive's folder answers later, if ever: the list reports the failure then.
    connect(&drives, &widgets::DriveComboBox::failed, this, report);
    connect(&list, &widgets::DirectoryListBox::failed, this, report);
    emit drives.activated(drives.findData(int('N')));
    QTRY_VERIFY(!list.isWaiting());
    {
        const std::lock_guard lock(mutex);
        ended = true;
    }
    pickEnded.notify_one();
    watchdog.join();
    silent.closeConnection(); // the folder check left behind ends, before the next test enters a folder of N:
    QTRY_VERIFY(!boundary.isWaiting(sys::VolumeRequest::ListFolder, 'N'));

    QVERIFY2(!watchdogFired, "picking the drive waited on a volume that does not answer");
    QCOMPARE(reported, QStringList{QStringLiteral("Erreur E/S 21. Le lecteur N: ne répond pas.")});
    QCOMPARE(drives.drive(), 'T');
    QCOMPARE(list.directory(), t.path());
    chdir("/");
}

void TestWidgets::executablesHaveTheirOwnGlyph()
{
    TempDrive drive;
    for (const char *name : {"a.EXE", "b.com", "c.Bat", "d.pif", "e.txt", "f"})
        drive.makeFile(name);
    widgets::FileListBox files;
    files.setDrives(drive.table());
    files.setDirectory(drive.path());
    const auto glyphOf = [&](int row) {
        return files.model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    };
    QCOMPARE(files.count(), 6);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(glyphOf(row), glyphOf(0));
    QVERIFY(glyphOf(4) != glyphOf(0));
    QCOMPARE(glyphOf(5), glyphOf(4));
}

void TestWidgets::ramDiskHasItsOwnGlyph()
{
    const auto image = [](DriveKind kind) { return widgets::glyphs::drive(kind).pixmap(16).toImage(); };
    QVERIFY(!image(DriveKind::RamDisk).isNull());
    for (const DriveKind other : {DriveKind::CdRom, DriveKind::Fixed, DriveKind::Removable, DriveKind::Network})
        QVERIFY(image(DriveKind::RamDisk) != image(other));
}

// A folder too large for one slice is read over several turns of the event
// loop: the path lines show at once, the file list stays empty (nothing of
// the folder shown before can be selected) and says so, and both lists show
// the folder's names, sorted, once it is read. Opening another folder
// meanwhile drops the first reading.
void TestWidgets::largeFoldersAreReadInSlicesFromTheEventLoop()
{
    TempDrive drive;
    drive.makeDir("big");
    drive.makeDir("small");
    drive.makeFile("small/only.txt");
    for (int i = 0; i < 40; ++i)
        drive.makeFile("big/.hidden" + QByteArray::number(i));
    for (const char *name : {"big/b.txt", "big/A.txt", "big/c.txt"})
        drive.makeFile(name);
    for (const char *name : {"big/Sub2", "big/sub1", "big/.dot"})
        drive.makeDir(name);
    // One entry a slice: every name is sorted on the worker, but those of
    // the last slice.
    widgets::DirectoryListBox list(nullptr, 1);
    list.setDrives(drive.table());
    widgets::FileListBox files(nullptr, 1);
    files.setDrives(drive.table());
    list.setFileList(&files);
    list.setDirectory(drive.path("small"));
    QVERIFY(QTest::qWaitFor([&] { return !files.isReading() && !list.isReading(); }));
    QCOMPARE(files.count(), 1);
    files.setCurrentRow(0);
    QCOMPARE(files.FileName(), QByteArray("T:\\small\\only.txt"));

    QSignalSpy filesChanged(&files, &widgets::FileListBox::fileChanged);
    list.setDirectory(drive.path("big"));
    QVERIFY(files.isReading());
    QVERIFY(list.isReading());
    QCOMPARE(files.count(), 0);
    QCOMPARE(files.FileName(), QByteArray());
    QCOMPARE(filesChanged.count(), 1); // the selection is gone
    QCOMPARE(list.count(), 2); // "t:\" and "big"
    QCOMPARE(list.currentRow(), 1);
    QVERIFY(QTest::qWaitFor([&] { return !files.isReading() && !list.isReading(); }));
    QCOMPARE(filesChanged.count(), 2);
    QStringList shown;
    for (int row = 0; row < files.count(); ++row)
        shown << files.itemText(row);
    QCOMPARE(shown, (QStringList{"A.txt", "b.txt", "c.txt"}));
    QStringList lines;
    for (int row = 0; row < list.count(); ++row)
        lines << list.itemText(row);
    QCOMPARE(lines, (QStringList{"t:\\", "big", "sub1", "Sub2"}));
    QCOMPARE(list.currentRow(), 1);

    // Another folder opened while the first is read: only its names arrive.
    list.setDirectory(drive.path("small"));
    list.setDirectory(drive.path("big"));
    list.setDirectory(drive.path("small"));
    QVERIFY(QTest::qWaitFor([&] { return !files.isReading() && !list.isReading(); }));
    QCOMPARE(files.count(), 1);
    QCOMPARE(files.itemText(0), QStringLiteral("only.txt"));
    QCOMPARE(list.count(), 2);
    chdir("/");
}

// The file list reads a folder for both lists: when it reads the folder
// again (after a Delete, say), the sub-directories shown are those of now.
void TestWidgets::directoryListFollowsEachReadingOfTheFileList()
{
    TempDrive drive;
    drive.makeDir("a");
    drive.makeDir("a/old");
    drive.makeFile("a/x.txt");
    widgets::DirectoryListBox list;
    list.setDrives(drive.table());
    widgets::FileListBox files;
    files.setDrives(drive.table());
    list.setFileList(&files);
    const auto lines = [&] {
        QStringList shown;
        for (int row = 0; row < list.count(); ++row)
            shown << list.itemText(row);
        return shown;
    };
    list.setDirectory(drive.path("a"));
    QCOMPARE(lines(), (QStringList{"t:\\", "a", "old"}));
    QCOMPARE(files.count(), 1);

    drive.makeDir("a/new");
    QVERIFY(QDir(QString::fromUtf8(drive.host("a/old"))).removeRecursively());
    files.readAgain();
    QCOMPARE(lines(), (QStringList{"t:\\", "a", "new"}));
    QCOMPARE(list.currentRow(), 1);
    QCOMPARE(files.count(), 1);
    chdir("/");
}

namespace {

// The lines of the directory list and the rows of the file list, as shown.
QStringList shownRows(const widgets::RowListView &list)
{
    QStringList rows;
    for (int row = 0; row < list.count(); ++row)
        rows << list.itemText(row);
    return rows;
}

bool showsGlyph(const widgets::RowListView &list, int row, const QIcon &glyph)
{
    const QIcon shown = list.model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
    return shown.pixmap(16).toImage() == glyph.pixmap(16).toImage();
}

} // namespace

void TestWidgets::linksAreListedByWhereTheyLead_data()
{
    QTest::addColumn<QByteArray>("target"); // where the link "link" in T:\sub leads; "U:" for the other drive
    QTest::addColumn<QByteArray>("opens"); // the folder its line opens; empty: it stays a file
    QTest::newRow("to a folder: its real path") << QByteArray("../real/deep") << QByteArray("T:\\real\\deep");
    QTest::newRow("through a link to a folder") << QByteArray("../hop") << QByteArray("T:\\real\\deep");
    QTest::newRow("to a folder of another drive") << QByteArray("U:") << QByteArray("U:\\there");
    QTest::newRow("to a file: a file") << QByteArray("../real/file.txt") << QByteArray();
    QTest::newRow("to nothing: a file") << QByteArray("../nowhere") << QByteArray();
    QTest::newRow("to itself: a file") << QByteArray("link") << QByteArray();
}

// A link to a folder is listed with the folders, with a glyph of its own,
// and opens the folder it leads to at the path reached without links, so
// that every command acts on a folder reached without them. Other links
// stay files, with a glyph that shows they are links.
void TestWidgets::linksAreListedByWhereTheyLead()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, opens);
    TempDrive drive;
    TempDrive other(drive.table(), 'U');
    other.makeDir("there");
    drive.makeDir("sub");
    drive.makeDir("sub/plain");
    drive.makeDir("real");
    drive.makeDir("real/deep");
    drive.makeFile("real/file.txt");
    drive.makeLink("hop", "real/deep");
    drive.makeFile("sub/file.txt");
    drive.makeLink("sub/link", target == "U:" ? other.host("there") : target);
    widgets::DirectoryListBox list;
    list.setDrives(drive.table());
    widgets::FileListBox files;
    files.setDrives(drive.table());
    list.setFileList(&files);
    list.setDirectory(drive.path("sub"));
    QVERIFY(QTest::qWaitFor([&] { return !files.isReading(); }));

    if (opens.isEmpty()) {
        QCOMPARE(shownRows(list), (QStringList{"t:\\", "sub", "plain"}));
        QCOMPARE(shownRows(files), (QStringList{"file.txt", "link"}));
        QVERIFY(showsGlyph(files, 1, widgets::glyphs::fileLink()));
        QVERIFY(!showsGlyph(files, 0, widgets::glyphs::fileLink()));
        files.setCurrentRow(1);
        QVERIFY(files.selectedIsLink());
        chdir("/");
        return;
    }
    QCOMPARE(shownRows(list), (QStringList{"t:\\", "sub", "link", "plain"}));
    QCOMPARE(shownRows(files), QStringList{"file.txt"});
    QVERIFY(showsGlyph(list, 2, widgets::glyphs::linkedFolder()));
    QVERIFY(showsGlyph(list, 3, widgets::glyphs::closedFolder()));
    QCOMPARE(list.directoryOfRow(3), QByteArray("T:\\sub\\plain"));
    QCOMPARE(list.directoryOfRow(2), opens);
    emit list.activated(list.model()->index(2, 0));
    QCOMPARE(list.directory(), opens);
    QCOMPARE(files.folder().drivePath(), opens);
    chdir("/");
}

// A "\\" in a name cannot separate names there: the name is listed, shown
// with "\\x5C" for it, and entered by its own bytes. A name that holds the
// text "\\x5C" itself looks different.
void TestWidgets::namesWithABackslashAreListedAndEntered()
{
    TempDrive drive;
    drive.makeDir("a\\b");
    drive.makeFile("a\\b/inside.txt");
    drive.makeDir("a\\x5Cb");
    drive.makeFile("back\\slash.txt");
    drive.makeFile("text\\x5C.txt");
    widgets::DirectoryListBox list;
    list.setDrives(drive.table());
    widgets::FileListBox files;
    files.setDrives(drive.table());
    QLabel label;
    label.resize(300, 13);
    list.setFileList(&files);
    list.setDirLabel(&label);
    list.setDirectory(drive.path());
    QCOMPARE(shownRows(list), (QStringList{"t:\\", "a\\x5Cb", "a\\x5Cx5Cb"}));
    QCOMPARE(shownRows(files), (QStringList{"back\\x5Cslash.txt", "text\\x5Cx5C.txt"}));
    files.setCurrentRow(0);
    QCOMPARE(files.selectedName(), QByteArray("back\\slash.txt"));

    emit list.activated(list.model()->index(1, 0));
    QCOMPARE(shownRows(files), QStringList{"inside.txt"});
    QCOMPARE(label.text(), QStringLiteral("T:\\a\\x5Cb"));
    QCOMPARE(shownRows(list), (QStringList{"t:\\", "a\\x5Cb"}));
    QCOMPARE(files.folder().location.relative, QByteArray("a\\b"));
    files.setCurrentRow(0);
    QCOMPARE(drive.table().hostPath(files.FileName()), std::optional(drive.host("a\\b/inside.txt")));
    chdir("/");
}

// Each drive's entry tells where it is mounted, its file system and, once
// the volume has answered, its size.
void TestWidgets::driveEntriesHintTheirMountPointTypeAndSize()
{
    TempDrive drive;
    Drive root{'C', DriveKind::Fixed, "/", {}, {}, {}, "ext4"};
    sys::DriveTable table(drive.table().shownFolders());
    table.apply(sys::DriveTableReading{{}, {root}, {}, {}}); // C: beside the folder shown as T:
    widgets::DriveComboBox drives;
    drives.setDrives(table, sys::VolumeBoundary());
    const int index = drives.findData(int('C'));
    QVERIFY(index >= 0);
    const auto size = sys::volumeSize("/");
    QVERIFY(size);
    QCOMPARE(drives.itemData(index, Qt::ToolTipRole).toString(), widgets::DriveComboBox::hintText(root, size));
    const QString hint = drives.itemData(index, Qt::ToolTipRole).toString();
    QVERIFY2(hint.startsWith(QLatin1String("/\nFile system: ext4\nSize: ")), qPrintable(hint));
    QVERIFY(hint.contains(QLocale().formattedDataSize(qint64(size->total))));
    // A screen reader announces the selector by its name, the drive as its value.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&drives);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Drive"));
    QCOMPARE(accessible->text(QAccessible::Value), drives.currentText());
    QCOMPARE(accessible->role(), QAccessible::ComboBox);
}

// The longest time between two turns of the event loop while it runs: a
// timer asks for a turn every 5 ms and records how late each one came.
class LoopGapWatch
{
public:
    LoopGapWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longestGapMs() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// A network drive whose server is gone sits in the table while volumes are
// mounted and unmounted one after another and the list is opened: the event
// loop keeps turning, the silent drive's hint says it does not answer, and
// each volume shows up and goes with its letter, never a stale one.
void TestWidgets::selectorGoesOnThroughAMountStormBesideASilentDrive()
{
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("mounting volumes needs root and /dev/fuse");
    QTemporaryDir base;
    const QByteArray silentAt = QFile::encodeName(base.path()) + "/silent";
    QVERIFY(QDir().mkpath(QFile::decodeName(silentAt)));
    SilentFuseMount silent(silentAt, SilentFuseMount::Root::Folder, "fuse.sshfs", "alice@gone:/home");
    if (!silent.isMounted())
        QSKIP("this machine refuses a FUSE mount");
    testsupport::SilenceWatchdog watchdog(silent);
    const sys::VolumeBoundary boundary(std::chrono::milliseconds(800));
    sys::DriveTable table({}, boundary);
    table.reload();
    widgets::DriveComboBox drives;
    drives.setDrives(table, boundary);
    const auto letterAt = [&table](const QByteArray &mountPoint) -> char {
        for (const Drive &drive : table.drives()) {
            if (drive.mountPoint == mountPoint)
                return drive.letter;
        }
        return '\0';
    };
    const char silentLetter = letterAt(silentAt);
    QVERIFY(silentLetter != '\0');
    LoopGapWatch watch;
    static_cast<QComboBox &>(drives).showPopup(); // opened as a click opens it
    QTRY_VERIFY_WITH_TIMEOUT(drives.itemData(drives.findData(int(silentLetter)), Qt::ToolTipRole)
                                 .toString()
                                 .endsWith(QLatin1String("Not answering")),
                             5000);

    // The storm, from another thread: the window's thread only follows it.
    const QByteArray stormAt = QFile::encodeName(base.path()) + "/storm";
    QVERIFY(QDir().mkpath(QFile::decodeName(stormAt)));
    std::atomic<bool> stormOver = false;
    std::thread storm([&] {
        for (int i = 0; i < 20; ++i) {
            mount("folvik-storm", stormAt.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            umount2(stormAt.constData(), MNT_DETACH);
        }
        mount("folvik-storm", stormAt.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k");
        stormOver = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(stormOver.load(), 20000);
    storm.join();
    QTRY_VERIFY_WITH_TIMEOUT(letterAt(stormAt) != '\0', 5000);
    const char stormLetter = letterAt(stormAt);
    QTRY_VERIFY(drives.findData(int(stormLetter)) >= 0);
    umount2(stormAt.constData(), MNT_DETACH);
    QTRY_VERIFY_WITH_TIMEOUT(drives.findData(int(stormLetter)) < 0, 5000);
    const qint64 longestGap = watch.longestGapMs();
    drives.hidePopup();
    QVERIFY2(!watchdog.stop(), "the selector waited on a volume that does not answer");
    silent.closeConnection();
    QTRY_VERIFY(boundary.requestsAwaitingAnswer() == 0);
    qInfo("longest gap between event-loop turns: %lld ms", longestGap);
    QVERIFY2(longestGap < 300, qPrintable(QStringLiteral("the window froze for %1 ms").arg(longestGap)));
}

// A network home falls silent with a stick mounted inside it: any look at
// the stick's mount point now waits for the server. Reading the drive table,
// opening the list and following another mount never wait for it: the stick
// stays listed, as not answering, and a new volume still shows up.
void TestWidgets::aVolumeInsideASilentOneHoldsNeitherTheListNorAMountChange()
{
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("mounting volumes needs root and /dev/fuse");
    QTemporaryDir base;
    const QByteArray home = QFile::encodeName(base.path()) + "/home";
    const QByteArray other = QFile::encodeName(base.path()) + "/other";
    QVERIFY(QDir().mkpath(QFile::decodeName(home)) && QDir().mkpath(QFile::decodeName(other)));
    testsupport::FallingSilentFuse server(home);
    if (!server.isMounted())
        QSKIP("this machine refuses a FUSE mount");
    const QByteArray stick = home + "/stick";
    if (mount("folvik-stick", stick.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        QSKIP("this machine refuses a tmpfs inside a FUSE volume");
    // The stick goes with the home's lazy unmount: its own path can no longer be looked up.
    server.fallSilent();
    // Longer than the table's probes (a second), so that the reading is not given up before them.
    const sys::VolumeBoundary boundary(std::chrono::milliseconds(2500));

    LoopGapWatch watch;
    const sys::DriveTable table;
    widgets::DriveComboBox drives;
    drives.setDrives(table, boundary);
    static_cast<QComboBox &>(drives).showPopup();
    const auto rowHint = [&](const QByteArray &mountPoint) {
        if (!table.isRead())
            return QString(); // asked here, the first reading would wait on the silent volume
        for (const Drive &drive : table.drives()) {
            if (drive.mountPoint == mountPoint)
                return drives.itemData(drives.findData(int(drive.letter)), Qt::ToolTipRole).toString();
        }
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(rowHint(stick).endsWith(QLatin1String("Not answering")), 8000);
    QCOMPARE(mount("folvik-other", other.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!rowHint(other).isEmpty(), 8000);
    umount2(other.constData(), MNT_DETACH);
    QTRY_VERIFY_WITH_TIMEOUT(rowHint(other).isEmpty(), 8000);
    const qint64 longestGap = watch.longestGapMs();
    drives.hidePopup();
    server.closeConnection();
    QTRY_VERIFY(boundary.requestsAwaitingAnswer() == 0);
    qInfo("longest gap between event-loop turns: %lld ms", longestGap);
    QVERIFY2(longestGap < 300, qPrintable(QStringLiteral("the window froze for %1 ms").arg(longestGap)));
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
