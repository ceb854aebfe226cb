// SPDX-License-Identifier: GPL-3.0-or-later
// The browsing controls on their own: drive texts, directory lines, the
// shortened path label, and the order of names.
#include "support/silentfusemount.h"
#include "support/tempdrive.h"
#include "sys/currentdir.h"
#include "sys/errortext.h"
#include "widgets/directorylistbox.h"
#include "widgets/drivecombobox.h"
#include "widgets/filelistbox.h"
#include "widgets/glyphs.h"
#include "widgets/namesort.h"

#include <QCollator>
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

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
    void namesSortWithoutRegardToCase();
    void largeFoldersAreReadInSlicesFromTheEventLoop();
    void directoryListFollowsEachReadingOfTheFileList();
    void namesSortAsTheCollatorOrdersThem_data();
    void namesSortAsTheCollatorOrdersThem();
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
    widgets::FileListBox files;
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
    TempDrive u('U');
    t.makeDir("work");
    widgets::DirectoryListBox list;
    list.setDirectory(t.path("work"));
    widgets::DriveComboBox drives;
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
    TempDrive u('U');
    t.makeDir("keep");
    t.makeDir("keep/tmpdir");
    t.makeDir("keep/tmpdir/inner");
    widgets::DirectoryListBox list;
    widgets::DriveComboBox drives;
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
    TempDrive n('N', DriveKind::Network);
    n.makeDir("a");
    n.makeDir("a/b");
    widgets::DirectoryListBox list;
    widgets::DriveComboBox drives;
    drives.setDirList(&list);
    list.setDirectory(n.path("a/b"));
    list.setDirectory(t.path());
    SilentFuseMount silent(n.host());
    if (!silent.isMounted())
        QSKIP("mounting a FUSE volume needs CAP_SYS_ADMIN");
    sys::setAnswerTimeLimit(std::chrono::milliseconds(50));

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
    sys::setAnswerTimeLimit(sys::DefaultAnswerTimeLimit);
    silent.closeConnection(); // the folder check left behind ends, before the next test enters a folder of N:
    QTRY_VERIFY(!sys::isWaiting(sys::VolumeRequest::ListFolder, 'N'));

    QVERIFY2(!watchdogFired, "picking the drive waited on a volume that does not answer");
    QCOMPARE(reported, QStringList{QStringLiteral("Erreur E/S 21.")});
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

void TestWidgets::namesSortWithoutRegardToCase()
{
    widgets::NameList names(QList<QByteArray>{"b", "A", "a", "C", "B"});
    widgets::sortNamesWithoutCase(names);
    QCOMPARE(names.toList(), (QList<QByteArray>{"A", "a", "B", "b", "C"}));
    widgets::sortNamesWithoutCase(names); // a sorted list stays as it is
    QCOMPARE(names.toList(), (QList<QByteArray>{"A", "a", "B", "b", "C"}));
    names.append("0");
    QCOMPARE(names.at(5), QByteArrayView("0"));
    widgets::NameList more(QList<QByteArray>{"d", "c"});
    widgets::sortNamesWithoutCase(more);
    names.append(std::move(more)); // each list keeps its order
    QCOMPARE(names.toList(), (QList<QByteArray>{"A", "a", "B", "b", "C", "0", "c", "d"}));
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
    widgets::DirectoryListBox list;
    widgets::FileListBox files;
    list.setFileList(&files);
    // One entry a slice: every name is sorted on the worker, but those of
    // the last slice.
    list.setReadSliceSize(1);
    files.setReadSliceSize(1);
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

namespace {

// Names of every kind: cases, accents, bytes that are not UTF-8, digits,
// and names made at random from a few letters.
QList<QByteArray> mixedNames()
{
    QList<QByteArray> names{"b",
                            "A",
                            "a",
                            "B",
                            "_x",
                            "-y",
                            "Z9",
                            "z10",
                            "ab",
                            "aB",
                            "Ab",
                            "a b",
                            "a.b",
                            "a~",
                            "\xc3\xa9t\xc3\xa9",
                            "\xc3\x89T\xc3\x89",
                            "etre",
                            "\xc3\x85ngstr\xc3\xb6m",
                            "zebra",
                            "Stra\xc3\x9f"
                            "e",
                            "STRASSE",
                            "strasse",
                            "bad\xff",
                            "bad\xfe",
                            "BAD",
                            "\xe2\x82\xac",
                            "10",
                            "9",
                            "file.TXT",
                            "FILE.txt",
                            ""};
    quint32 seed = 12345;
    for (int i = 0; i < 300; ++i) {
        QByteArray name;
        for (int length = 1 + int(seed % 6); length > 0; --length) {
            seed = seed * 1103515245u + 12345u;
            name.append("aAbB_.-0zZ"[(seed >> 16) % 10]);
        }
        names.append(name);
    }
    return names;
}

// Names that share a long start, as a camera's pictures do, some of them
// starts of others, some differing only after their first 8 bytes past it.
QList<QByteArray> namesSharingTheirStart()
{
    QList<QByteArray> names{"img_",
                            "img_0",
                            "IMG_0",
                            "img_0002.jpg",
                            "IMG_0002.jpg",
                            "img_0002.jpeg",
                            "img_0002.jpg~",
                            "img_000000000001.jpg",
                            "img_000000000000.jpg",
                            "img_00000000.jpg",
                            "img_00000000",
                            "img_\xc3\xa9",
                            "IMG_\xc3\x89",
                            "img_\xff"};
    for (int i = 300; i > 0; i -= 7)
        names.append("img_" + QByteArray::number(i).rightJustified(4, '0') + ".jpg");
    return names;
}

} // namespace

// The file list reads a folder for both lists: when it reads the folder
// again (after a Delete, say), the sub-directories shown are those of now.
void TestWidgets::directoryListFollowsEachReadingOfTheFileList()
{
    TempDrive drive;
    drive.makeDir("a");
    drive.makeDir("a/old");
    drive.makeFile("a/x.txt");
    widgets::DirectoryListBox list;
    widgets::FileListBox files;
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

void TestWidgets::namesSortAsTheCollatorOrdersThem_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::newRow("C locale (compared by folded bytes)") << QLocale::c() << mixedNames();
    QTest::newRow("C locale, names sharing their start") << QLocale::c() << namesSharingTheirStart();
    QTest::newRow("C locale, later names sharing less of the start")
        << QLocale::c() << namesSharingTheirStart() + QList<QByteArray>{"IMG", "b", "\xc3\x89", "img_0001.JPG"};
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << mixedNames();
    QTest::newRow("German, names sharing their start")
        << QLocale(QLocale::German, QLocale::Germany) << namesSharingTheirStart();
    QTest::newRow("Swedish (å after z)") << QLocale(QLocale::Swedish, QLocale::Sweden) << mixedNames();
}

// The lists sort large folders without a collation key per name where the
// locale allows it: the order must still be the collator's own, without
// regard to case, ties broken by the bytes. A folder read in slices is
// sorted slice after slice, then merged: the order must be the same.
void TestWidgets::namesSortAsTheCollatorOrdersThem()
{
    QFETCH(QLocale, locale);
    QFETCH(QList<QByteArray>, names);
    const QLocale previous;
    QLocale::setDefault(locale);
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(previous); });
    QList<QByteArray> expected = names;
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(expected.begin(), expected.end(), [&](const QByteArray &a, const QByteArray &b) {
        const int byCollator =
            collator.compare(QString::fromUtf8(a).toCaseFolded(), QString::fromUtf8(b).toCaseFolded());
        return byCollator != 0 ? byCollator < 0 : a < b;
    });
    widgets::NameList sorted(names);
    widgets::sortNamesWithoutCase(sorted);
    QCOMPARE(sorted.toList(), expected);
    for (const qsizetype partSize : {1, 7, 64}) {
        widgets::NameSorter sorter;
        for (qsizetype start = 0; start < names.size(); start += partSize)
            sorter.add(widgets::NameList(names.mid(start, partSize)));
        QCOMPARE(sorter.finish().toList(), expected);
    }
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
