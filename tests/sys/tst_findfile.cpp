// SPDX-License-Identifier: GPL-3.0-or-later
// File search: the attribute mask rule, the attributes of real entries, and
// what a search returns for "." and "..", odd names and unreadable folders.
#include "support/silentfusemount.h"
#include "support/tempdrive.h"
#include "sys/drivepath.h"
#include "sys/findfile.h"
#include "sys/folderhandle.h"

#include <QTest>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>

using namespace sys::attr;
using testsupport::SilentFuseMount;
using testsupport::TempDrive;

namespace {

// Every entry a search returns, in the order read, as the lists read a
// folder: held open, then read in slices until the listing ends.
QList<sys::TSearchRec> entriesOf(sys::FileSearch &search)
{
    QList<sys::TSearchRec> entries;
    sys::TSearchRec rec;
    for (;;) {
        int budget = 1000;
        const sys::SearchStep step = search.nextWithin(rec, budget);
        if (step == sys::SearchStep::Ended)
            return entries;
        if (step == sys::SearchStep::Found)
            entries.append(rec);
    }
}

// Every entry a search of the folder at the drive path `directory` with
// `mask` returns, name -> attributes; none when the folder cannot be opened.
QMap<QByteArray, std::uint32_t> listing(const sys::DriveTable &drives, const QByteArray &directory, std::uint32_t mask,
                                        sys::Stamps stamps = sys::Stamps::Read)
{
    QMap<QByteArray, std::uint32_t> entries;
    try {
        const sys::FolderHandle folder(drives, directory);
        sys::FileSearch search(stamps);
        if (search.startIn(folder, "*.*", mask)) {
            for (const sys::TSearchRec &rec : entriesOf(search))
                entries.insert(rec.Name, rec.Attr);
        }
    } catch (const sys::PlatformError &) {
        // a folder that cannot be opened lists nothing
    }
    return entries;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A small btrfs image mounted through a loop device, unmounted at the end.
class BtrfsImage
{
public:
    BtrfsImage()
    {
        const QString image = m_dir.filePath(QStringLiteral("image"));
        QDir(m_dir.path()).mkdir(QStringLiteral("top"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(128) << 20))
            return;
        file.close();
        if (run(QStringLiteral("mkfs.btrfs"), {QStringLiteral("-q"), image}))
            m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, top()});
    }
    ~BtrfsImage()
    {
        for (auto it = m_mounts.crbegin(); it != m_mounts.crend(); ++it)
            umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
        if (m_mounted)
            umount2(QFile::encodeName(top()).constData(), MNT_DETACH);
    }
    BtrfsImage(const BtrfsImage &) = delete;
    BtrfsImage &operator=(const BtrfsImage &) = delete;

    bool isMounted() const { return m_mounted; }
    QString top() const { return m_dir.filePath(QStringLiteral("top")); }
    bool createSubvolume(const QString &name) const
    {
        return run(QStringLiteral("btrfs"),
                   {QStringLiteral("-q"), QStringLiteral("subvolume"), QStringLiteral("create"), top() + u'/' + name});
    }
    // Mounts a subvolume of the image on its own at a new folder `at` of the test's folder.
    bool mountSubvolume(const QString &name, const QString &at)
    {
        const QString where = m_dir.filePath(at);
        QDir(m_dir.path()).mkdir(at);
        QProcess findmnt; // the loop device of the image: a second loop device would show btrfs the volume twice
        findmnt.start(QStringLiteral("findmnt"), {QStringLiteral("-nvo"), QStringLiteral("SOURCE"), top()});
        if (!findmnt.waitForFinished(60000))
            return false;
        const QString device = QString::fromLocal8Bit(findmnt.readAllStandardOutput()).trimmed();
        if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("subvol=") + name, device, where}))
            return false;
        m_mounts.append(where);
        return true;
    }
    QString path(const QString &at) const { return m_dir.filePath(at); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QStringList m_mounts;
};

} // namespace

class TestFindFile : public QObject
{
    Q_OBJECT

private slots:
    void maskRule_data();
    void maskRule();
    void attributesOfRealEntries();
    void dotsOnlyWithDirectoryBitAndNeverAtRoot();
    void unreadableOrMissingDirectoryListsNothing();
    void exactLookupNeverFollowsLinks();
    void searchOfAHeldFolderListsThatFolder();
    void twoThreadsListingAtOnceEachGetTheirOwnNames();
    void mountPointsAreSystemEntriesWithOrWithoutStamps_data();
    void mountPointsAreSystemEntriesWithOrWithoutStamps();
    void slicedListingLooksAtNoMoreThanItsBudget();
    void linksIntoAVolumeThatNoLongerAnswers();
    void btrfsSubvolumesBelongToTheirDrive();
    void patternMatching_data();
    void patternMatching();
};

void TestFindFile::maskRule_data()
{
    QTest::addColumn<std::uint32_t>("attributes");
    QTest::addColumn<std::uint32_t>("mask");
    QTest::addColumn<bool>("returned");

    QTest::newRow("ordinary file, empty mask") << Archive << 0u << true;
    QTest::newRow("read-only file, empty mask") << (ReadOnly | Archive) << 0u << true;
    QTest::newRow("directory needs the directory bit") << Directory << 0u << false;
    QTest::newRow("directory with the directory bit") << Directory << Directory << true;
    QTest::newRow("hidden file without hidden bit") << (Hidden | Archive) << (Directory | VolumeId) << false;
    QTest::newRow("hidden directory needs both bits") << (Hidden | Directory) << Directory << false;
    QTest::newRow("hidden directory with both bits") << (Hidden | Directory) << (Hidden | Directory) << true;
    QTest::newRow("system entry left out by 0x18") << SysFile << (Directory | VolumeId) << false;
    QTest::newRow("link to a file is ordinary") << ReparsePoint << 0u << true;
    QTest::newRow("everything with AnyFile") << (Hidden | SysFile | Directory) << AnyFile << true;
}

void TestFindFile::maskRule()
{
    QFETCH(std::uint32_t, attributes);
    QFETCH(std::uint32_t, mask);
    QFETCH(bool, returned);
    QCOMPARE(sys::matchesMask(attributes, mask), returned);
}

void TestFindFile::attributesOfRealEntries()
{
    TempDrive drive;
    drive.makeDir("dir");
    drive.makeFile("file.txt");
    drive.makeFile(".hidden");
    drive.makeFile("readonly");
    chmod(drive.host("readonly").constData(), 0444);
    drive.makeFifo("fifo");
    drive.makeLink("link", "file.txt");
    drive.makeLink("dangling", "nowhere");
    drive.makeLink("dirlink", "dir");
    drive.makeFile("\xff\xfe odd");
    drive.makeFile("back\\slash");

    const auto all = listing(drive.table(), drive.path().chopped(1), AnyFile);
    QCOMPARE(all.value("dir"), Directory);
    QCOMPARE(all.value("file.txt"), Archive);
    QCOMPARE(all.value(".hidden"), Hidden | Archive);
    QCOMPARE(all.value("readonly"), ReadOnly | Archive);
    QCOMPARE(all.value("fifo"), SysFile);
    QCOMPARE(all.value("link") & ~ReadOnly, ReparsePoint);
    QCOMPARE(all.value("dangling") & ~ReadOnly, ReparsePoint);
    // What a link leads to is never looked up, so a link to a folder is no folder.
    QCOMPARE(all.value("dirlink") & ~ReadOnly, ReparsePoint);
    QCOMPARE(all.value("\xff\xfe odd"), Archive);
    QCOMPARE(all.value("back\\slash"), Archive); // listed by its real bytes

    // The 0x18 mask of a drive survey: hidden and system entries stay out.
    const auto visible = listing(drive.table(), drive.path().chopped(1), Directory | VolumeId);
    QVERIFY(visible.contains("dir") && visible.contains("file.txt") && visible.contains("\xff\xfe odd"));
    QVERIFY(!visible.contains(".hidden") && !visible.contains("fifo"));

    // A folder whose name holds a backslash is listed through its drive path.
    drive.makeDir("a\\b");
    drive.makeFile("a\\b/inside.txt");
    QCOMPARE(listing(drive.table(), sys::childPath(drive.path().chopped(1), "a\\b"), AnyFile & ~Directory).keys(),
             QList<QByteArray>{"inside.txt"});
}

void TestFindFile::dotsOnlyWithDirectoryBitAndNeverAtRoot()
{
    TempDrive drive;
    drive.makeDir("empty");
    const auto inside = listing(drive.table(), drive.path("empty"), Directory);
    QCOMPARE(inside.keys(), (QList<QByteArray>{".", ".."}));
    QVERIFY(listing(drive.table(), drive.path("empty"), 0).isEmpty());
    QVERIFY2(!listing(drive.table(), drive.path().chopped(1), Directory).contains("."),
             "a drive's root has no dot entries");
}

void TestFindFile::unreadableOrMissingDirectoryListsNothing()
{
    TempDrive drive;
    drive.makeDir("locked");
    drive.makeFile("locked/inside");
    chmod(drive.host("locked").constData(), 0);
    const QByteArray locked = drive.path("locked");
    QVERIFY(testsupport::runUnprivileged([&] { return listing(drive.table(), locked, AnyFile).isEmpty(); }));
    chmod(drive.host("locked").constData(), 0755);
    QVERIFY(listing(drive.table(), drive.path("missing"), AnyFile).isEmpty());
    QVERIFY(listing(drive.table(), "Q:\\nowhere", AnyFile).isEmpty());
}

// The dates of one entry (--dates) are those of the entry named, a link's
// own, not of what it leads to.
void TestFindFile::exactLookupNeverFollowsLinks()
{
    TempDrive drive;
    drive.makeDir("dir");
    drive.makeLink("dirlink", "dir");
    constexpr std::int64_t FolderWritten = 1600000000;
    constexpr std::int64_t LinkWritten = 1700000000;
    const struct timespec folderTimes[2] = {{FolderWritten, 0}, {FolderWritten, 0}};
    const struct timespec linkTimes[2] = {{LinkWritten, 0}, {LinkWritten, 0}};
    QCOMPARE(utimensat(AT_FDCWD, drive.host("dir").constData(), folderTimes, AT_SYMLINK_NOFOLLOW), 0);
    QCOMPARE(utimensat(AT_FDCWD, drive.host("dirlink").constData(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

    const sys::EntryLookup link = sys::lookUpEntry(drive.host("dirlink"));
    QVERIFY(!link.failure);
    QVERIFY2(!link.isDirectory, "a link to a folder is no folder");
    QCOMPARE(sys::unixSecondsFromFileTime(link.stamps.lastWriteTime), LinkWritten);
    QCOMPARE(sys::lookUpEntry(drive.host("missing")).failure.value_or(sys::Failure{}).hostError, ENOENT);
    QCOMPARE(sys::lookUpEntry(drive.host("missing/deeper")).failure.value_or(sys::Failure{}).hostError, ENOENT);
}

// The file list lists the folder it holds open, so that what it shows is
// what Delete and Rename act on, even if the path now leads elsewhere.
void TestFindFile::searchOfAHeldFolderListsThatFolder()
{
    TempDrive drive;
    drive.makeDir("w");
    drive.makeFile("w/shown.txt");
    const sys::FolderHandle held(drive.table(), drive.path("w"));
    QVERIFY(!held.isDriveRoot());
    QCOMPARE(::rename(drive.host("w").constData(), drive.host("moved").constData()), 0);
    drive.makeDir("w");
    drive.makeFile("w/other.txt");

    QList<QByteArray> names;
    sys::FileSearch search;
    QVERIFY(search.startIn(held, "*.*", AnyFile));
    for (const sys::TSearchRec &rec : entriesOf(search))
        names.append(rec.Name);
    QCOMPARE(names, (QList<QByteArray>{".", "..", "shown.txt"}));
    QVERIFY(!search.startIn(sys::FolderHandle(), "*.*", AnyFile));
}

// The directory list and file list search on the window's thread while a
// Verify walk runs on another: two searches at once must not share what they
// read. Each folder holds more names than one read of the directory returns,
// so that the two threads' reads interleave.
void TestFindFile::twoThreadsListingAtOnceEachGetTheirOwnNames()
{
    constexpr int NamesPerFolder = 3000;
    constexpr int Rounds = 30;
    TempDrive drive;
    QList<QByteArray> expected[2];
    for (int folder = 0; folder < 2; ++folder) {
        const QByteArray dir = QByteArray(folder == 0 ? "first" : "second");
        drive.makeDir(dir);
        for (int i = 0; i < NamesPerFolder; ++i) {
            const QByteArray name = dir + '_' + QByteArray::number(i).rightJustified(5, '0') + ".dat";
            drive.makeFile(dir + '/' + name, {});
            expected[folder].append(name);
        }
        std::sort(expected[folder].begin(), expected[folder].end());
    }
    const auto listRepeatedly = [&](const QByteArray &dir, const QList<QByteArray> &want) {
        for (int round = 0; round < Rounds; ++round) {
            const QList<QByteArray> names = listing(drive.table(), drive.path(dir), 0, sys::Stamps::Skip).keys();
            if (names != want)
                return round;
        }
        return -1;
    };
    auto first = std::async(std::launch::async, listRepeatedly, QByteArray("first"), expected[0]);
    auto second = std::async(std::launch::async, listRepeatedly, QByteArray("second"), expected[1]);
    QCOMPARE(first.get(), -1); // the round whose names were wrong, if any
    QCOMPARE(second.get(), -1);
}

Q_DECLARE_METATYPE(sys::Stamps)

void TestFindFile::mountPointsAreSystemEntriesWithOrWithoutStamps_data()
{
    QTest::addColumn<sys::Stamps>("stamps");
    QTest::newRow("with time stamps") << sys::Stamps::Read;
    QTest::newRow("without time stamps (the lists)") << sys::Stamps::Skip;
}

// A listing without time stamps looks up only the directories the mount
// table names: a volume mounted in the folder (at a name with a space, which
// the table writes escaped) must still be a system entry, so that the
// directory list leaves it out.
void TestFindFile::mountPointsAreSystemEntriesWithOrWithoutStamps()
{
    QFETCH(sys::Stamps, stamps);
    TempDrive drive;
    drive.makeDir("top");
    drive.makeDir("top/plain");
    drive.makeDir("top/mounted here");
    const QByteArray point = drive.host("top/mounted here");
    if (mount("folvik-test", point.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("mounting a tmpfs is not permitted here");
    const auto directories = listing(drive.table(), drive.path("top"), Directory, stamps);
    const auto withSystem = listing(drive.table(), drive.path("top"), Directory | SysFile, stamps);
    umount2(point.constData(), MNT_DETACH);
    QCOMPARE(directories.keys(), (QList<QByteArray>{".", "..", "plain"}));
    QCOMPARE(withSystem.value("mounted here") & (Directory | SysFile), Directory | SysFile);
    QCOMPARE(withSystem.value("plain") & SysFile, 0u);
}

// The lists read a folder a slice at a time: a slice looks at no more
// entries than its budget, whether the mask leaves them out or not, so that
// names shown now and then among millions left out do not make one long slice.
void TestFindFile::slicedListingLooksAtNoMoreThanItsBudget()
{
    TempDrive drive;
    drive.makeDir("w");
    for (int i = 0; i < 50; ++i)
        drive.makeFile("w/.hidden" + QByteArray::number(i));
    for (int i = 0; i < 10; ++i)
        drive.makeFile("w/shown" + QByteArray::number(i));
    sys::FileSearch search(sys::Stamps::Skip);
    sys::TSearchRec rec;
    QVERIFY(search.startIn(sys::FolderHandle(drive.table(), drive.path("w")), "*.*", 0));
    QList<QByteArray> found;
    int slices = 0;
    for (bool ended = false; !ended;) {
        ++slices;
        for (int budget = 4; budget > 0 && !ended;) {
            const sys::SearchStep step = search.nextWithin(rec, budget);
            ended = step == sys::SearchStep::Ended;
            if (step == sys::SearchStep::Found)
                found.append(rec.Name);
        }
    }
    QCOMPARE(found.size(), 10);
    QVERIFY2(slices >= 60 / 4, qPrintable(QString::number(slices)));
    QVERIFY(!search.startIn(sys::FolderHandle(), "*.*", 0)); // a start that fails leaves nothing open
    int budget = 4;
    QCOMPARE(search.nextWithin(rec, budget), sys::SearchStep::Ended);
}

// A folder holds links into a volume whose server stopped answering, and the
// mount point of that volume: listing the folder must not wait on the volume,
// since a listing runs on the window's thread.
void TestFindFile::linksIntoAVolumeThatNoLongerAnswers()
{
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("no /dev/fuse here to stand in for a volume that no longer answers");
    TempDrive drive;
    drive.makeDir("mounted");
    SilentFuseMount silent(drive.host("mounted"));
    if (!silent.isMounted())
        QSKIP("mounting a FUSE volume needs CAP_SYS_ADMIN");
    drive.makeFile("ordinary.txt");
    drive.makeLink("into-volume", silent.path() + "/file.txt");
    drive.makeLink("volume-root", silent.path());

    auto browsing = std::async(std::launch::async, [&] {
        const auto entries = listing(drive.table(), drive.path().chopped(1), AnyFile);
        const sys::EntryLookup link = sys::lookUpEntry(drive.host("volume-root"));
        const bool foundLink = !link.failure && !link.isDirectory;
        bool openedThroughLink = true;
        try {
            sys::FolderHandle(drive.table(), drive.path("volume-root"));
        } catch (const sys::PlatformError &) {
            openedThroughLink = false;
        }
        // The mount point itself is listed from what the kernel already knows of it.
        return entries.size() == 4 && entries.value("volume-root") == ReparsePoint
            && (entries.value("mounted") & ~ReadOnly) == (Directory | SysFile) && foundLink && !openedThroughLink;
    });
    if (browsing.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        silent.closeConnection(); // fails the waiting request, so the thread ends
        browsing.wait();
        QFAIL("listing a folder waited on the volume a link leads into");
    }
    QVERIFY(browsing.get());
}

// Each btrfs subvolume has its own device number, yet a subvolume met inside a
// drive is part of it; a subvolume mounted on its own is a drive of its own.
void TestFindFile::btrfsSubvolumesBelongToTheirDrive()
{
    if (QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs")).isEmpty())
        QSKIP("mkfs.btrfs is not installed");
    if (!testsupport::runningAsRoot())
        QSKIP("mounting a btrfs image needs root");
    BtrfsImage image;
    if (!image.isMounted())
        QSKIP("this machine does not allow loop mounts (a container without loop devices?)");
    QVERIFY(image.createSubvolume(QStringLiteral("sub")));
    QVERIFY(QDir(image.top()).mkdir(QStringLiteral("folder")));

    const sys::DriveTable withImage({{'T', sys::DriveKind::Fixed, QFile::encodeName(image.top()), {}, {}}});
    const auto entries = listing(withImage, "T:\\", AnyFile);
    QCOMPARE(entries.value("sub"), Directory);
    QCOMPARE(entries.value("folder"), Directory);

    QVERIFY(image.mountSubvolume(QStringLiteral("sub"), QStringLiteral("elsewhere")));
    const QByteArray top = QFile::encodeName(QFileInfo(image.top()).canonicalFilePath());
    const QByteArray elsewhere = QFile::encodeName(QFileInfo(image.path("elsewhere")).canonicalFilePath());
    const QList<sys::Drive> system = sys::readDriveTable(sys::VolumeBoundary(), {}).table;
    const auto isMountedAt = [&](const QByteArray &mountPoint) {
        return std::any_of(system.cbegin(), system.cend(),
                           [&](const sys::Drive &drive) { return drive.mountPoint == mountPoint; });
    };
    QVERIFY2(isMountedAt(top), top.constData());
    QVERIFY2(isMountedAt(elsewhere), "a mount of another subvolume is a drive of its own");
}

void TestFindFile::patternMatching_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("matches");

    QTest::newRow("star-dot-star matches a name without dot") << QByteArray("README") << QByteArray("*.*") << true;
    QTest::newRow("extension ignores case") << QByteArray("A.TXT") << QByteArray("*.txt") << true;
    QTest::newRow("other extension") << QByteArray("a.doc") << QByteArray("*.txt") << false;
    QTest::newRow("question mark is one character") << QByteArray("ab") << QByteArray("a?") << true;
    QTest::newRow("question mark needs a character") << QByteArray("a") << QByteArray("a?") << false;
    QTest::newRow("empty pattern matches every name") << QByteArray("a.b") << QByteArray() << true;
}

void TestFindFile::patternMatching()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, matches);
    QCOMPARE(sys::matchesPattern(name, pattern), matches);
}

QTEST_GUILESS_MAIN(TestFindFile)
#include "tst_findfile.moc"
