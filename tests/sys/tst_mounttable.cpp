// SPDX-License-Identifier: GPL-3.0-or-later
// The one reader of the mount table: its fields and escapes, and which of
// its mounts are drives, of what kind and by what identity.
#include "sys/mountinfo.h"
#include "sys/mounttable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

using sys::Drive;
using sys::DriveKind;

// Qt Test carries column values by their meta-type, which kinds_data needs for its DriveKind
// column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(DriveKind)

namespace {

// Ends with a newline so that a test can append further lines. In kinds it is also the first drive
// of the table, which is why that test looks for its own line at index 1.
const QByteArray RootLine = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";

// A /dev/disk folder of links, as udev keeps it; a probe-free table reader.
class LinkFolders
{
public:
    // The three folders have to exist first: neither symlink() nor opening a file for writing
    // creates a missing parent.
    LinkFolders()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("by-uuid"));
        QDir(m_dir.path()).mkpath(QStringLiteral("by-label"));
        QDir(m_dir.path()).mkpath(QStringLiteral("udev"));
    }
    // Makes a relative link such as by-uuid/AB12-CD34 -> ../../sdc1. symlink() does not look at
    // its target, so no device has to exist; only the name at the end of the link matters.
    void link(const char *folder, const QByteArray &name, const QByteArray &device) const
    {
        const QByteArray at = QFile::encodeName(m_dir.path()) + '/' + folder + '/' + name;
        QVERIFY(symlink(("../../" + device).constData(), at.constData()) == 0);
    }
    // Writes one file per device, named by its number, such as "b8:17" for a mount line with 8:17.
    // The text reaches the disk when the QFile goes at the end of the function, before any table
    // is read.
    void udevData(const QByteArray &device, const QByteArray &text) const
    {
        QFile file(m_dir.path() + QStringLiteral("/udev/") + QString::fromLatin1(device));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Gives a fresh set of probes on each call, so a test may change its own copy. The paths lead
    // into m_dir, which is removed with this object: keep the object alive for as long as a table
    // is being read.
    sys::DriveProbes probes() const
    {
        sys::DriveProbes probes;
        // A path that leads nowhere, so that a block device of the machine running the tests,
        // which may well have the number 8:17, does not decide a result.
        probes.sysDevBlock = "/nonexistent";
        probes.byLabel = QFile::encodeName(m_dir.path()) + "/by-label";
        probes.byUuid = QFile::encodeName(m_dir.path()) + "/by-uuid";
        probes.udevData = QFile::encodeName(m_dir.path()) + "/udev";
        // Fixed instead of taken from the environment: the rows of kinds_data below /run/user/1000
        // depend on this very folder.
        probes.runtimeDir = "/run/user/1000";
        return probes;
    }

private:
    QTemporaryDir m_dir;
};

// Returns a pointer into the given list, valid only while that list lives unchanged, or null when
// no drive has exactly this mount point.
const Drive *driveAt(const QList<Drive> &table, const QByteArray &mountPoint)
{
    for (const Drive &drive : table) {
        if (drive.mountPoint == mountPoint)
            return &drive;
    }
    return nullptr;
}

} // namespace

// Feeds mount table text to the reader, so nothing is mounted and no privilege is needed. Each
// slot ending in _data fills the rows for the slot of the same name, which runs once per row. The
// tests follow the reader's stages: text to entries (parseMountTable), entries to the one holding
// a path (mountHolding), and entries to drives with kind, identity and answer
// (volumesOfMountTable, or parseMountInfo straight from the text).
class TestMountTable : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void unreadableLinesAreLeftOut();
    void mountHoldingAPath_data();
    void mountHoldingAPath();
    void kinds_data();
    void kinds();
    void identities_data();
    void identities();
    void aSilentProbeHoldsTheTableOnlyItsTimeLimit();
};

// The lines have no newline, since fields() adds it. The expected values are those after
// unescaping.
void TestMountTable::fields_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("fsType");
    QTest::addColumn<QByteArray>("root");

    QTest::newRow("plain, no optional fields")
        << QByteArray("36 1 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw") << QByteArray("/mnt/usb")
        << QByteArray("/dev/sdb1") << QByteArray("vfat") << QByteArray("/");
    // The number of optional fields varies from none to several, so type and source can only be
    // found from the lone "-" and not by counting from the start of the line.
    QTest::newRow("several optional fields")
        << QByteArray("36 1 8:17 / /mnt/usb rw shared:4 master:1 propagate_from:2 unbindable - vfat /dev/sdb1 rw")
        << QByteArray("/mnt/usb") << QByteArray("/dev/sdb1") << QByteArray("vfat") << QByteArray("/");
    // The escapes are three octal digits: 040 is 32 (blank), 011 is 9 (tab), 012 is 10 (newline)
    // and 134 is 92 (backslash). In the C++ text "\\040" stands for the four characters of one
    // escape.
    QTest::newRow("blank, tab, newline and backslash escaped")
        << QByteArray("36 1 0:50 / /mnt/a\\040b\\011c\\012d\\134e rw - tmpfs tmpfs rw")
        << QByteArray("/mnt/a b\tc\nd\\e") << QByteArray("tmpfs") << QByteArray("tmpfs") << QByteArray("/");
    // Each of the three fails for its own reason: 9 is no octal digit, 08 breaks off at the 8, and
    // octal 400 is 256, one more than a byte holds.
    QTest::newRow("a backslash not followed by an octal escape stays")
        << QByteArray("36 1 0:50 / /mnt/x\\9y\\08\\4001 rw - tmpfs tmpfs rw") << QByteArray("/mnt/x\\9y\\08\\4001")
        << QByteArray("tmpfs") << QByteArray("tmpfs") << QByteArray("/");
    // The last digit of the escape is the last character of the field, so a bounds check that is
    // off by one would leave it undecoded.
    QTest::newRow("escape at the very end")
        << QByteArray("36 1 0:50 / /mnt/end\\040 rw - tmpfs tmpfs rw") << QByteArray("/mnt/end ") << QByteArray("tmpfs")
        << QByteArray("tmpfs") << QByteArray("/");
    // Only a field that is "-" and nothing else separates. A search for a dash followed by a blank
    // would stop inside this mount point.
    QTest::newRow("a mount point named like the separator")
        << QByteArray("36 1 0:50 / /mnt/- rw - tmpfs tmpfs rw") << QByteArray("/mnt/-") << QByteArray("tmpfs")
        << QByteArray("tmpfs") << QByteArray("/");
    QTest::newRow("escaped source of a FUSE image")
        << QByteArray("37 1 0:60 / /mnt/img rw - fuse.fusefat /home/u/My\\040Disk.img rw,user_id=0")
        << QByteArray("/mnt/img") << QByteArray("/home/u/My Disk.img") << QByteArray("fuse.fusefat") << QByteArray("/");
    // The root field names the folder of the file system that is mounted here; the other rows
    // mount the whole of it and have "/".
    QTest::newRow("bind mount of a folder")
        << QByteArray("34 1 8:3 /user/data /srv/data rw - ext4 /dev/sda3 rw") << QByteArray("/srv/data")
        << QByteArray("/dev/sda3") << QByteArray("ext4") << QByteArray("/user/data");
}

void TestMountTable::fields()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, mountPoint);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, fsType);
    QFETCH(QByteArray, root);
    const QList<sys::MountEntry> table = sys::parseMountTable(line + '\n');
    // A failed comparison returns from the test, so table[0] below is not reached when the line
    // was rejected.
    QCOMPARE(table.size(), 1);
    QCOMPARE(table[0].mountPoint, mountPoint);
    QCOMPARE(table[0].source, source);
    QCOMPARE(table[0].fsType, fsType);
    QCOMPARE(table[0].root, root);
}

void TestMountTable::unreadableLinesAreLeftOut()
{
    // The readable line comes last on purpose: it is found only if the reader skips each bad line,
    // the empty one included, and goes on.
    const QByteArray text = "garbage\n"
                            "36 1 8:17 / /mnt/usb rw vfat /dev/sdb1 rw\n" // no separator
                            "37 1 8:17 / relative rw - vfat /dev/sdb1 rw\n" // not a path
                            "38 1 8:17 / /mnt/ok rw -\n" // no type
                            "\n"
        + RootLine;
    const QList<sys::MountEntry> table = sys::parseMountTable(text);
    QCOMPARE(table.size(), 1);
    QCOMPARE(table[0].mountPoint, QByteArray("/"));
}

// The ids are those of the table built in mountHoldingAPath(); change the two together.
void TestMountTable::mountHoldingAPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("holderId"); // empty: none

    QTest::newRow("the root") << QByteArray("/etc/passwd") << QByteArray("1");
    // Mounts 1, 40, 42 and 41 all lie on the way to this path. The longest mount point wins,
    // /mnt/x/in of 41, although 42 comes later in the table.
    QTest::newRow("the deepest mount point") << QByteArray("/mnt/x/in/file") << QByteArray("41");
    // "/mnt/x" is a prefix of the text "/mnt/xy" but not a folder above it: a match has to end at
    // a "/" or at the end of the path.
    QTest::newRow("a name that only begins like a mount point") << QByteArray("/mnt/xy") << QByteArray("1");
    // 40 and 42 have the same mount point, so length does not decide between them and the later
    // line does, as it covers the earlier mount.
    QTest::newRow("an overmount: the one mounted last") << QByteArray("/mnt/x/file") << QByteArray("42");
    // The look-up works on the entries, not on the drives, so a mount that nobody would list as a
    // drive still holds its paths.
    QTest::newRow("a pseudo file system") << QByteArray("/proc/1/stat") << QByteArray("23");
    QTest::newRow("a relative path") << QByteArray("etc") << QByteArray();
}

void TestMountTable::mountHoldingAPath()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, holderId);
    const QList<sys::MountEntry> table = sys::parseMountTable(RootLine
                                                              + "23 1 0:5 / /proc rw - proc proc rw\n"
                                                                "40 1 0:50 / /mnt/x rw - tmpfs tmpfs rw\n"
                                                                "41 40 0:52 / /mnt/x/in rw - tmpfs tmpfs rw\n"
                                                                "42 40 0:53 / /mnt/x rw - tmpfs tmpfs rw\n");
    const sys::MountEntry *holder = sys::mountHolding(table, path);
    // No holder becomes an empty id, which compares equal to the empty holderId of the relative
    // path.
    QCOMPARE(holder ? holder->id : QByteArray(), holderId);
}

// Where isDrive is false the kind is only a filler: kinds() does not compare it.
void TestMountTable::kinds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isDrive");
    QTest::addColumn<DriveKind>("kind");

    QTest::newRow("fusefat image: fixed")
        << QByteArray("40 1 0:60 / /mnt/fat rw - fuse.fusefat /home/u/disk.img rw") << true << DriveKind::Fixed;
    QTest::newRow("fuse2fs image: fixed")
        << QByteArray("40 1 0:60 / /mnt/ext rw - fuse.fuse2fs /srv/images/root.ext4 rw") << true << DriveKind::Fixed;
    QTest::newRow("fuseblk of a block device: by its disk")
        << QByteArray("40 1 8:17 / /mnt/ntfs rw - fuseblk /dev/sdb1 rw") << true << DriveKind::Fixed;
    QTest::newRow("fuseiso: a CD-ROM") << QByteArray("40 1 0:60 / /mnt/cd rw - fuse.fuseiso /home/u/debian.iso rw")
                                       << true << DriveKind::CdRom;
    // Here the source decides, by its ending and without regard to case, as the FUSE program's
    // name says nothing of a disc.
    QTest::newRow("an iso image under another FUSE program: a CD-ROM")
        << QByteArray("40 1 0:60 / /mnt/cd rw - fuse.archivemount /home/u/DISC.ISO rw") << true << DriveKind::CdRom;
    QTest::newRow("sshfs stays a network drive")
        << QByteArray("40 1 0:60 / /mnt/ssh rw - fuse.sshfs alice@host:/home/alice rw") << true << DriveKind::Network;
    QTest::newRow("an unknown FUSE program with a remote source: network")
        << QByteArray("40 1 0:60 / /mnt/r rw - fuse.somefs host:/export rw") << true << DriveKind::Network;
    // The same type as in the first row, with a source that is no absolute path: the type alone
    // does not make a drive.
    QTest::newRow("a FUSE source that is no path: not a drive")
        << QByteArray("40 1 0:60 / /mnt/f rw - fuse.fusefat fusefat rw") << false << DriveKind::Fixed;
    QTest::newRow("the document portal under the runtime folder: not a drive")
        << QByteArray("40 1 0:60 / /run/user/1000/doc rw - fuse.portal portal rw") << false << DriveKind::Fixed;
    // The fuse2fs row above shows that such an image is a drive elsewhere. Here the mount point
    // below runtimeDir rules it out.
    QTest::newRow("an image mounted under the runtime folder: not a drive")
        << QByteArray("40 1 0:60 / /run/user/1000/img rw - fuse.fuse2fs /home/u/a.img rw") << false << DriveKind::Fixed;
    QTest::newRow("tmpfs on /tmp: a RAM disk")
        << QByteArray("40 1 0:60 / /tmp rw - tmpfs tmpfs rw") << true << DriveKind::RamDisk;
    // Type and source are those of the /tmp row; only the mount point differs.
    QTest::newRow("tmpfs under /run: not a drive")
        << QByteArray("40 1 0:60 / /run/lock rw - tmpfs tmpfs rw") << false << DriveKind::Fixed;
    QTest::newRow("squashfs: not a drive")
        << QByteArray("40 1 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro") << false << DriveKind::Fixed;
    QTest::newRow("udf: a CD-ROM") << QByteArray("40 1 11:0 / /media/dvd ro - udf /dev/sr0 ro") << true
                                   << DriveKind::CdRom;
}

void TestMountTable::kinds()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isDrive);
    QFETCH(DriveKind, kind);
    LinkFolders folders;
    const QList<Drive> table = sys::parseMountInfo(RootLine + line + '\n', folders.probes());
    // The root is a drive in every row, so a line that is left out leaves a table of one and not
    // an empty one.
    QCOMPARE(table.size(), isDrive ? 2 : 1);
    if (isDrive)
        QCOMPARE(table[1].kind, kind);
}

// Unlike in kinds_data, the lines bring their own newlines, since a row may hold two mounts.
void TestMountTable::identities_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArray>("identity");

    QTest::newRow("a file system's UUID") << QByteArray("40 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n")
                                          << QByteArray("/media/stick") << QByteArray("uuid:AB12-CD34");
    // identities() writes no udev data for 0:30, so this UUID has to come from the by-uuid link to
    // sda3, matched by the source. The subvolume is added because several subvolumes of one file
    // system share its UUID.
    QTest::newRow("a btrfs subvolume: UUID and subvolume")
        << QByteArray("40 1 0:30 /@home /home rw - btrfs /dev/sda3 rw,subvol=/@home\n") << QByteArray("/home")
        << QByteArray("uuid:1111-btrfs subvol:/@home");
    // The by-uuid link points to sdc1, yet it is sdc1 that gets the longer identity: the order in
    // the table decides, not the link.
    QTest::newRow("a copied stick: the second one adds its source")
        << QByteArray("40 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
                      "41 1 8:33 / /media/copy rw - vfat /dev/sdc1 rw\n")
        << QByteArray("/media/copy") << QByteArray("uuid:AB12-CD34 source:/dev/sdc1");
    QTest::newRow("the first of two with one UUID keeps its plain identity")
        << QByteArray("40 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
                      "41 1 8:33 / /media/copy rw - vfat /dev/sdc1 rw\n")
        << QByteArray("/media/stick") << QByteArray("uuid:AB12-CD34");
    // Without a UUID the mount point is part of the identity, so one image mounted at two places
    // gives two identities.
    QTest::newRow("no UUID: source and mount point")
        << QByteArray("40 1 0:60 / /mnt/fat rw - fuse.fusefat /home/u/disk.img rw\n") << QByteArray("/mnt/fat")
        << QByteArray("source:/home/u/disk.img at:/mnt/fat");
    QTest::newRow("a network share: source and mount point")
        << QByteArray("40 1 0:61 / /mnt/nas rw - nfs4 nas:/export rw\n") << QByteArray("/mnt/nas")
        << QByteArray("source:nas:/export at:/mnt/nas");
}

void TestMountTable::identities()
{
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, mountPoint);
    QFETCH(QByteArray, identity);
    LinkFolders folders;
    // udev keeps one link per UUID, to one of the devices that have it; its
    // data of each device names the UUID of each.
    folders.link("by-uuid", "AB12-CD34", "sdc1");
    // The only source of the btrfs row's UUID.
    folders.link("by-uuid", "1111-btrfs", "sda3");
    // The two files list the same keys in opposite order, so the UUID has to be found by its key
    // and not by its line.
    folders.udevData("b8:17", "E:ID_FS_UUID=AB12-CD34\nE:ID_FS_TYPE=vfat\n");
    folders.udevData("b8:33", "E:ID_FS_TYPE=vfat\nE:ID_FS_UUID=AB12-CD34\n");
    const QList<Drive> table = sys::volumesOfMountTable(sys::parseMountTable(RootLine + lines), folders.probes());
    const Drive *drive = driveAt(table, mountPoint);
    // Has to come before the identity is read: driveAt gives null when the mount was not listed.
    QVERIFY(drive);
    QCOMPARE(drive->identity, identity);
}

// A volume whose mount point does not answer a look (a stat that waits for
// a silent server) is still listed, as not answering, and the table comes
// within its time limit.
void TestMountTable::aSilentProbeHoldsTheTableOnlyItsTimeLimit()
{
    LinkFolders folders;
    sys::DriveProbes probes = folders.probes();
    probes.probeTimeLimit = std::chrono::milliseconds(200);
    // Shared and captured by value, because the thread that runs the stuck probe may still be
    // reading it after this function has returned.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Stands in for the stat of a mount point: /mnt/silent waits until released, looking every 10
    // ms, and the other mount points answer at once.
    probes.isDirectory = [release](const QByteArray &mountPoint) {
        while (mountPoint == "/mnt/silent" && !release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    const QList<Drive> table =
        sys::volumesOfMountTable(sys::parseMountTable(RootLine
                                                      + "40 1 0:60 / /mnt/silent rw - tmpfs tmpfs rw\n"
                                                        "41 1 0:61 / /mnt/quick rw - tmpfs tmpfs rw\n"),
                                 probes);
    // Taken before the release, so that it measures the time limit and not the end of the stuck
    // probe.
    const qint64 waited = clock.elapsed();
    // Comes before the first check: a failing check returns from the test and would leave the
    // probe looping.
    release->store(true);
    // The limit is 200 ms; the rest up to 1000 is slack for a busy machine.
    QVERIFY2(waited < 1000, qPrintable(QString::number(waited)));
    QCOMPARE(table.size(), 3);
    QCOMPARE(driveAt(table, "/mnt/silent")->answer, sys::VolumeAnswer::NotAnswering);
    QCOMPARE(driveAt(table, "/mnt/quick")->answer, sys::VolumeAnswer::Answered);
}

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mounttable.moc"
