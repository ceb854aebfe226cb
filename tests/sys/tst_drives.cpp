// SPDX-License-Identifier: GPL-3.0-or-later
// The drive table read from mountinfo text, and drive paths <-> host paths.
#include "sys/drives.h"
#include "sys/errors.h"

#include <QDir>
#include <QScopeGuard>

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using sys::Drive;
using sys::DriveKind;

// Checks how mountinfo text becomes a list of lettered drives, and how a DriveTable maps drive
// paths to host paths and back. The parsing tests hand text and a set of probes to parseMountInfo;
// the probes point into a temporary tree, or nowhere, where the result would otherwise hang on the
// machine's own disks. The path tests skip parsing and apply a fixed reading of three drives. The
// later tests cover the state a table keeps between readings: folders shown as drives, the data
// its copies share, and the problem it reports once. The declaration here lets a DriveKind be a
// test column.
Q_DECLARE_METATYPE(DriveKind)

namespace {

// Letters follow the order of these lines, so a new volume in the middle shifts the letters the
// tests expect. In a raw string \040 stays four characters, which leaves the decoding to the
// parser.
const QByteArray DesktopMountInfo = R"(22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro
23 22 0:5 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw
24 22 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw
25 22 0:22 / /run rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=1634152k,mode=755
26 25 0:23 / /run/user/1000 rw,nosuid,nodev,relatime shared:300 - tmpfs tmpfs rw,size=817072k,mode=700
27 22 0:24 / /dev/shm rw,nosuid,nodev shared:4 - tmpfs tmpfs rw
28 22 8:3 / /home rw,relatime shared:30 - ext4 /dev/sda3 rw
29 22 8:1 / /boot/efi rw,relatime shared:31 - vfat /dev/sda1 rw,fmask=0077
30 22 0:25 / /tmp rw,nosuid,nodev shared:6 - tmpfs tmpfs rw
31 22 8:17 / /media/user/USB\040STICK rw,nosuid,nodev,relatime shared:400 - vfat /dev/sdb1 rw,uid=1000
32 22 0:40 / /mnt/nas rw,relatime shared:401 - nfs4 nas:/export rw,vers=4.2
33 22 0:41 / /mnt/share rw,relatime shared:402 - cifs //server/Share rw,vers=3.1.1
34 22 8:3 /user/data /srv/data rw,relatime shared:30 - ext4 /dev/sda3 rw
35 22 7:0 / /mnt/iso ro,relatime shared:403 - iso9660 /dev/loop0 ro
36 22 7:1 / /snap/core/1 ro,nodev,relatime shared:404 - squashfs /dev/loop1 ro
37 22 8:33 / /etc/app.conf rw,relatime shared:405 - ext4 /dev/sdc1 rw
)";

// A fixture sysfs and by-label folder: sda is an internal disk, sdb a USB stick
// that reports removable 0 as USB disks do.
class FixtureSystem
{
public:
    // Builds the tree in the order it needs: folders first, then the files and links inside them.
    // Links in dev/block are named by device number and lead to a partition's folder, while the
    // "removable" file lies one level up, in the disk's folder. Both disks say 0 there, so only
    // the path through usb1 sets the stick apart.
    FixtureSystem()
    {
        const QString root = m_dir.path();
        for (const char *folder : {"devices/pci0000:00/ata1/block/sda/sda2", "devices/pci0000:00/ata1/block/sda/sda3",
                                   "devices/pci0000:00/ata1/block/sda/sda1",
                                   "devices/pci0000:00/usb1/1-1/block/sdb/sdb1", "dev/block", "by-label"})
            QDir(root).mkpath(QString::fromLatin1(folder));
        writeFile(root + "/devices/pci0000:00/ata1/block/sda/removable", "0\n");
        writeFile(root + "/devices/pci0000:00/usb1/1-1/block/sdb/removable", "0\n");
        link("../../devices/pci0000:00/ata1/block/sda/sda2", root + "/dev/block/8:2");
        link("../../devices/pci0000:00/ata1/block/sda/sda3", root + "/dev/block/8:3");
        link("../../devices/pci0000:00/ata1/block/sda/sda1", root + "/dev/block/8:1");
        link("../../devices/pci0000:00/usb1/1-1/block/sdb/sdb1", root + "/dev/block/8:17");
        // The fixture makes no file at the target, so the label can be tied to /dev/sdb1 only
        // through the link's text. The blank in the label is written as the four characters \x20.
        link("../../sdb1", root + "/by-label/USB\\x20STICK");
        link("../../sda2", root + "/by-label/Root");
    }

    // The paths lead into m_dir, which is deleted with the fixture, so the fixture must outlive
    // the parsing that uses these probes.
    sys::DriveProbes probes() const
    {
        sys::DriveProbes probes;
        probes.sysDevBlock = QFile::encodeName(m_dir.path() + "/dev/block");
        probes.byLabel = QFile::encodeName(m_dir.path() + "/by-label");
        // Answers from the text alone, because the mount points in the sample need not exist on
        // the machine running the test.
        probes.isDirectory = [](const QByteArray &mountPoint) { return mountPoint != "/etc/app.conf"; };
        return probes;
    }

private:
    static void writeFile(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The target is stored as given and not resolved from the current folder: "../../devices"
    // starts at the folder that holds the link.
    static void link(const QByteArray &target, const QString &at)
    {
        QVERIFY(symlink(target.constData(), QFile::encodeName(at).constData()) == 0);
    }

    QTemporaryDir m_dir;
};

// The mount point "/" contains the other two, so mapping a host path has to choose between drives.
// The gap between D and G shows that letters need not be consecutive.
const QList<Drive> PathTable = {
    {'C', DriveKind::Fixed, "/", {}, {}},
    {'D', DriveKind::Fixed, "/home", {}, {}},
    {'G', DriveKind::Removable, "/media/user/USB STICK", {}, {}},
};

// A drive table that has applied a reading of PathTable.
sys::DriveTable pathTable(const QList<Drive> &shownFolders = {})
{
    // Folders are handed over before the first reading is applied, so that reading already has to
    // make room for their letters.
    sys::DriveTable table(shownFolders);
    table.apply(sys::DriveTableReading{{}, PathTable, {}, {}});
    return table;
}

// The drive table as "letter:mount point" texts, in its order.
QStringList tableText(const sys::DriveTable &table)
{
    QStringList texts;
    for (const Drive &drive : table.drives())
        texts << QString::fromUtf8(QByteArray(1, drive.letter) + ':' + drive.mountPoint);
    return texts;
}

} // namespace

class TestDrives : public QObject
{
    Q_OBJECT

private slots:
    void desktopTable_data();
    void desktopTable();
    void desktopTableLeavesOutPseudoAndDuplicateMounts();
    void labelsWithoutUdevComeFromTheVolume();
    void lettersStopAtZ();
    void subvolumesAndStackedMounts_data();
    void subvolumesAndStackedMounts();
    void noMountTableIsOneDrive();
    void hostPath_data();
    void hostPath();
    void drivePath_data();
    void drivePath();
    void locateTyped_data();
    void locateTyped();
    void roundTrip();
    void foldersShownStayThroughEveryReading();
    void copiesShareOneTable();
    void lettersForThisRunAreToldOnce();
    void mountOptionsAreKept();
    void userProgramVolumesAreNotProbed();
};

void TestDrives::desktopTable_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<DriveKind>("kind");
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArray>("volumeName");
    QTest::addColumn<QByteArray>("connection");

    // An empty connection marks a local volume; the name "Root" comes from the fixture's by-label
    // link to sda2.
    QTest::newRow("root is C whatever its place")
        << 'C' << DriveKind::Fixed << QByteArray("/") << QByteArray("Root") << QByteArray();
    QTest::newRow("home partition") << 'D' << DriveKind::Fixed << QByteArray("/home") << QByteArray() << QByteArray();
    QTest::newRow("EFI partition") << 'E' << DriveKind::Fixed << QByteArray("/boot/efi") << QByteArray()
                                   << QByteArray();
    // /run, /run/user/1000 and /dev/shm are tmpfs too, but they take no letter, so /tmp comes
    // right after E.
    QTest::newRow("tmpfs on /tmp is a RAM disk")
        << 'F' << DriveKind::RamDisk << QByteArray("/tmp") << QByteArray() << QByteArray();
    // Two kinds of escape must be decoded here: \040 in the mount point and \x20 in the label.
    QTest::newRow("USB stick with escaped blank") << 'G' << DriveKind::Removable << QByteArray("/media/user/USB STICK")
                                                  << QByteArray("USB STICK") << QByteArray();
    QTest::newRow("NFS share") << 'H' << DriveKind::Network << QByteArray("/mnt/nas") << QByteArray()
                               << QByteArray("nas:/export");
    QTest::newRow("CIFS share") << 'I' << DriveKind::Network << QByteArray("/mnt/share") << QByteArray()
                                << QByteArray("//server/Share");
    // The squashfs image is also on a loop device but is no drive, so the file system decides and
    // not the device.
    QTest::newRow("ISO image") << 'J' << DriveKind::CdRom << QByteArray("/mnt/iso") << QByteArray() << QByteArray();
}

void TestDrives::desktopTable()
{
    QFETCH(char, letter);
    QFETCH(DriveKind, kind);
    QFETCH(QByteArray, mountPoint);
    QFETCH(QByteArray, volumeName);
    QFETCH(QByteArray, connection);

    FixtureSystem fixture;
    const QList<Drive> table = sys::parseMountInfo(DesktopMountInfo, fixture.probes());
    const auto found = std::find_if(table.cbegin(), table.cend(), [&](const Drive &d) { return d.letter == letter; });
    // Ends the test when the letter is missing, before the iterator is dereferenced below.
    QVERIFY(found != table.cend());
    QCOMPARE(found->mountPoint, mountPoint);
    QCOMPARE(found->kind, kind);
    QCOMPARE(found->volumeName, volumeName);
    QCOMPARE(found->connection, connection);
}

void TestDrives::desktopTableLeavesOutPseudoAndDuplicateMounts()
{
    FixtureSystem fixture;
    const QList<Drive> table = sys::parseMountInfo(DesktopMountInfo, fixture.probes());
    // /proc, /sys, /run and /run/user, /dev/shm, the bind duplicate of /home,
    // the squashfs snap and the single-file mount are not drives.
    QCOMPARE(table.size(), 8);
    // The sample has 16 mounts and 8 of them are dropped. The count alone could hide one wrong
    // drive standing in for another, so the mount points are checked as well.
    for (const Drive &drive : table) {
        QVERIFY(drive.letter != 'A' && drive.letter != 'B');
        QVERIFY2(!drive.mountPoint.startsWith("/run") && drive.mountPoint != "/srv/data"
                     && !drive.mountPoint.startsWith("/snap") && drive.mountPoint != "/etc/app.conf",
                 drive.mountPoint.constData());
    }
}

void TestDrives::labelsWithoutUdevComeFromTheVolume()
{
    // With both folders missing, the name can come only from labelOfMountPoint.
    sys::DriveProbes probes;
    probes.sysDevBlock = "/nonexistent";
    probes.byLabel = "/nonexistent/by-label";
    probes.labelOfMountPoint = [](const QByteArray &mountPoint) {
        return mountPoint == "/" ? QByteArray("rootfs") : QByteArray();
    };
    const QList<Drive> table = sys::parseMountInfo("1 0 8:2 / / rw - ext4 /dev/sda2 rw\n", probes);
    QCOMPARE(table.size(), 1);
    QCOMPARE(table[0].volumeName, QByteArray("rootfs"));
}

// The root and 30 tmpfs mounts make 31 candidates for the 24 letters from C to Z. The root takes
// C, which leaves 23 letters for r0 to r22; r23 to r29 get none.
void TestDrives::lettersStopAtZ()
{
    QByteArray text = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
    // Each mount has its own device number, 0:100 to 0:129, so none can be dropped as a duplicate
    // of another.
    for (int i = 0; i < 30; ++i)
        text += QByteArray::number(100 + i) + " 1 0:" + QByteArray::number(100 + i) + " / /mnt/r"
            + QByteArray::number(i) + " rw - tmpfs tmpfs rw\n";
    sys::DriveProbes probes;
    const QList<Drive> table = sys::parseMountInfo(text, probes);
    QCOMPARE(table.size(), 24); // C to Z
    QCOMPARE(table.last().letter, 'Z');
    QCOMPARE(table.last().mountPoint, QByteArray("/mnt/r22"));
}

void TestDrives::subvolumesAndStackedMounts_data()
{
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QStringList>("drives"); // "letter mount point kind"

    // Both mounts have the device number 0:30 and the same source; only the root field, /@ or
    // /@home, tells them apart.
    const QByteArray btrfs = "1 0 0:30 /@ / rw - btrfs /dev/sda2 rw,subvolid=256,subvol=/@\n"
                             "2 1 0:30 /@home /home rw - btrfs /dev/sda2 rw,subvolid=257,subvol=/@home\n";
    QTest::newRow("a mount of another btrfs subvolume is a drive")
        << btrfs << QStringList{"C / Fixed", "D /home Fixed"};
    // The root /@home/user/data lies below the mount's own subvol=/@home, which marks it as a
    // folder of a volume that already has a letter.
    QTest::newRow("a folder inside a subvolume bound elsewhere is not")
        << btrfs + "3 1 0:30 /@home/user/data /srv/data rw - btrfs /dev/sda2 rw,subvolid=257,subvol=/@home\n"
        << QStringList{"C / Fixed", "D /home Fixed"};
    QTest::newRow("a second mount of the same subvolume is not")
        << btrfs + "4 1 0:30 /@home /mnt/h rw - btrfs /dev/sda2 rw,subvolid=257,subvol=/@home\n"
        << QStringList{"C / Fixed", "D /home Fixed"};
    // Here the root field has to be enough, since the options name no subvolume.
    QTest::newRow("subvolumes told apart by their root without subvol=")
        << QByteArray("1 0 0:30 /@ / rw - btrfs /dev/sda2 rw\n2 1 0:30 /@home /home rw - btrfs /dev/sda2 rw\n")
        << QStringList{"C / Fixed", "D /home Fixed"};

    const QByteArray root = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
    // Mount 41 names 40 as its parent and has the same mount point, so it covers it. The kind
    // shows which one was kept: Fixed for ext4, where the tmpfs below would give RamDisk.
    QTest::newRow("only the top of a stacked mount point")
        << root + "40 1 0:50 / /mnt/x rw - tmpfs tmpfs rw\n41 40 8:33 / /mnt/x rw - ext4 /dev/sdc1 rw\n"
        << QStringList{"C / Fixed", "D /mnt/x Fixed"};
    // Covering is settled before pseudo file systems are left out. The other way round, the hidden
    // ext4 volume would come back as a drive nobody can reach.
    QTest::newRow("a volume covered by a pseudo file system is gone")
        << root + "40 1 8:33 / /mnt/x rw - ext4 /dev/sdc1 rw\n41 40 0:51 / /mnt/x rw - proc proc rw\n"
        << QStringList{"C / Fixed"};
    // If the covered tmpfs used up a letter, /mnt/y would be F instead of E.
    QTest::newRow("the covered one keeps no letter for later volumes")
        << root
            + "40 1 0:50 / /mnt/x rw - tmpfs tmpfs rw\n41 40 0:52 / /mnt/x rw - tmpfs tmpfs rw\n"
              "42 1 0:53 / /mnt/y rw - tmpfs tmpfs rw\n"
        << QStringList{"C / Fixed", "D /mnt/x RamDisk", "E /mnt/y RamDisk"};
    // The parent field decides this: 41 hangs on 40, which 42 covers, so 41 cannot be reached
    // although its own mount point is used only once.
    QTest::newRow("a mount made inside a covered volume is hidden with it") << root
            + "40 1 0:50 / /mnt/x rw - tmpfs tmpfs rw\n41 40 0:52 / /mnt/x/in rw - tmpfs tmpfs rw\n"
              "42 40 0:53 / /mnt/x rw - tmpfs tmpfs rw\n" << QStringList{"C / Fixed", "D /mnt/x RamDisk"};
    // Being the child of a mount is not enough to cover it; the mount point must be the same too.
    QTest::newRow("a mount inside another does not cover it")
        << root + "40 1 0:50 / /mnt/x rw - tmpfs tmpfs rw\n41 40 0:52 / /mnt/x/in rw - tmpfs tmpfs rw\n"
        << QStringList{"C / Fixed", "D /mnt/x RamDisk", "E /mnt/x/in RamDisk"};
}

void TestDrives::subvolumesAndStackedMounts()
{
    QFETCH(QByteArray, mountInfo);
    QFETCH(QStringList, drives);
    sys::DriveProbes probes;
    // Folders that do not exist keep the real sysfs and labels out, so the disk that is 8:2 on
    // this machine cannot change a kind.
    probes.sysDevBlock = "/nonexistent";
    probes.byLabel = "/nonexistent/by-label";
    static const QMap<DriveKind, QString> kindNames = {
        {DriveKind::Fixed, "Fixed"}, {DriveKind::RamDisk, "RamDisk"}, {DriveKind::Removable, "Removable"}};
    QStringList found;
    for (const Drive &drive : sys::parseMountInfo(mountInfo, probes))
        found << QStringLiteral("%1 %2 %3")
                     .arg(QChar::fromLatin1(drive.letter), QString::fromUtf8(drive.mountPoint),
                          kindNames.value(drive.kind, QStringLiteral("other")));
    // Comparing the whole list also catches an extra drive, a missing one or a wrong order.
    QCOMPARE(found, drives);
}

// A minimal container without /proc: the machine still has its C: drive.
void TestDrives::noMountTableIsOneDrive()
{
    // A file that cannot be read gives no text, which is told apart from a table that is empty.
    QVERIFY(!sys::readMountTableText("/nonexistent/mountinfo"));
    const QList<Drive> table = sys::parseMountInfo({}, {});
    QCOMPARE(table.size(), 1);
    QCOMPARE(table[0].letter, 'C');
    QCOMPARE(table[0].mountPoint, QByteArray("/"));
    QCOMPARE(table[0].kind, DriveKind::Fixed);
}

void TestDrives::hostPath_data()
{
    QTest::addColumn<QByteArray>("drivePath");
    QTest::addColumn<QByteArray>("host"); // empty: on no drive

    QTest::newRow("root of C") << QByteArray("C:\\") << QByteArray("/");
    QTest::newRow("bare drive") << QByteArray("D:") << QByteArray("/home");
    QTest::newRow("file on C") << QByteArray("C:\\etc\\passwd") << QByteArray("/etc/passwd");
    QTest::newRow("lower-case letter") << QByteArray("d:\\user\\x") << QByteArray("/home/user/x");
    QTest::newRow("blank in mount point") << QByteArray("G:\\a b") << QByteArray("/media/user/USB STICK/a b");
    // The ".." at the top is dropped before the mount point goes in front. Resolved afterwards,
    // "/home/../etc" would leave the drive and reach "/etc".
    QTest::newRow("dot-dot stops at the drive's root") << QByteArray("D:\\..\\etc") << QByteArray("/home/etc");
    QTest::newRow("dot-dot inside") << QByteArray("C:\\a\\..\\b") << QByteArray("/b");
    QTest::newRow("trailing backslash") << QByteArray("D:\\user\\") << QByteArray("/home/user");
    // A host name can hold a backslash but no slash, so the slash is free to stand for it.
    // "C:\a/b\c" splits at the backslashes into "a/b" and "c", and the slash then turns into a
    // backslash, which gives "/a\b/c".
    QTest::newRow("a name's backslash, carried as a slash") << QByteArray("C:\\a/b\\c") << QByteArray("/a\\b/c");
    // Only the slash is translated. The x5C after it is plain text and is not decoded as an
    // escape.
    QTest::newRow("a name that holds the text \\x5C") << QByteArray("C:\\a/x5C") << QByteArray("/a\\x5C");
    QTest::newRow("unknown drive") << QByteArray("Q:\\x") << QByteArray();
    // Without a separator after the colon the path depends on a current folder of the drive, so it
    // maps to nothing instead of being taken from the root.
    QTest::newRow("drive-relative path") << QByteArray("C:rel") << QByteArray();
    QTest::newRow("no drive") << QByteArray("\\etc") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestDrives::hostPath()
{
    QFETCH(QByteArray, drivePath);
    QFETCH(QByteArray, host);
    const sys::DriveTable table = pathTable();
    const auto mapped = table.hostPath(drivePath);
    QCOMPARE(mapped.value_or(QByteArray()), host);
    // The rows without a host path must also throw in the other form, so the two lookups agree on
    // what counts as unknown.
    if (host.isEmpty())
        QVERIFY_THROWS_EXCEPTION(sys::PlatformError, table.hostPathOrThrow(drivePath));
}

void TestDrives::drivePath_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("drivePath");

    QTest::newRow("root") << QByteArray("/") << QByteArray("C:\\");
    QTest::newRow("mount point") << QByteArray("/home") << QByteArray("D:\\");
    QTest::newRow("inside a mount") << QByteArray("/home/user/x") << QByteArray("D:\\user\\x");
    // A mount matches only up to the end of a name: "/home" is followed by "w" here and not by a
    // slash, so the path stays on C.
    QTest::newRow("name that only starts like a mount") << QByteArray("/homework") << QByteArray("C:\\homework");
    // Both "/" and the stick's mount point contain this path. Taking the first match would give a
    // path on C.
    QTest::newRow("deepest mount wins") << QByteArray("/media/user/USB STICK/a") << QByteArray("G:\\a");
    // The two characters swap roles: a host slash becomes a backslash, and a backslash inside a
    // name becomes a slash. The slash at the end therefore belongs to the name "c\" and is no
    // separator.
    QTest::newRow("a name's backslash carried as a slash") << QByteArray("/a\\b/c\\") << QByteArray("C:\\a/b\\c/");
}

void TestDrives::drivePath()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, drivePath);
    QCOMPARE(pathTable().drivePath(host), drivePath);
}

void TestDrives::locateTyped_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<char>("letter"); // '\0': none located
    QTest::addColumn<QByteArray>("plainDrivePath");
    QTest::addColumn<QByteArray>("plainHost");
    QTest::addColumn<QList<QByteArray>>("escapedHosts");

    QTest::newRow("bare drive") << QByteArray("D:") << 'D' << QByteArray("D:\\") << QByteArray("/home")
                                << QList<QByteArray>{};
    // Typed text takes a slash as a separator, unlike the drive paths above, where it stands for a
    // backslash in a name. The plain drive path shows the result with backslashes only.
    QTest::newRow("lower-case letter, slashes separate") << QByteArray("d:/user/x") << 'D' << QByteArray("D:\\user\\x")
                                                         << QByteArray("/home/user/x") << QList<QByteArray>{};
    QTest::newRow("mixed separators, a blank in the mount point")
        << QByteArray("G:\\a b/c") << 'G' << QByteArray("G:\\a b\\c") << QByteArray("/media/user/USB STICK/a b/c")
        << QList<QByteArray>{};
    // The typed text has a real backslash, x, E and 9. Read plainly it is the file "xE9" in the
    // folder "caf"; read as an escape it is one name that ends in the byte E9. Both readings are
    // returned.
    QTest::newRow("an escape: a separator, or a byte")
        << QByteArray("C:\\caf\\xE9") << 'C' << QByteArray("C:\\caf\\xE9") << QByteArray("/caf/xE9")
        << QList<QByteArray>{"/caf\xE9"};
    // The escape takes two hex digits only. The "b" after 5C is a hex digit as well but stays a
    // letter, so the name is "a\b".
    QTest::newRow("a name's backslash typed as \\x5C") << QByteArray("C:\\a\\x5Cb") << 'C' << QByteArray("C:\\a\\x5Cb")
                                                       << QByteArray("/a/x5Cb") << QList<QByteArray>{"/a\\b"};
    QTest::newRow("dot-dot stops at the drive's root")
        << QByteArray("D:\\..\\etc") << 'D' << QByteArray("D:\\etc") << QByteArray("/home/etc") << QList<QByteArray>{};
    QTest::newRow("unknown drive") << QByteArray("Q:\\x") << '\0' << QByteArray() << QByteArray()
                                   << QList<QByteArray>{};
    QTest::newRow("drive-relative path") << QByteArray("C:rel") << '\0' << QByteArray() << QByteArray()
                                         << QList<QByteArray>{};
    QTest::newRow("a host path") << QByteArray("/etc") << '\0' << QByteArray() << QByteArray() << QList<QByteArray>{};
}

// A typed drive path is located in one question: its drive, and each of its
// readings with its host path.
void TestDrives::locateTyped()
{
    QFETCH(QByteArray, typed);
    QFETCH(char, letter);
    QFETCH(QByteArray, plainDrivePath);
    QFETCH(QByteArray, plainHost);
    QFETCH(QList<QByteArray>, escapedHosts);
    const sys::DriveTable table = pathTable();
    const auto located = table.locateTyped(typed);
    QCOMPARE(located.has_value(), letter != '\0');
    // Rows that expect no drive end here, since there is no location to look into.
    if (!located)
        return;
    QCOMPARE(located->plain.drive.letter, letter);
    QCOMPARE(located->plain.drivePath, plainDrivePath);
    QCOMPARE(located->plain.hostPath, plainHost);
    QList<QByteArray> hosts;
    for (const sys::DriveLocation &reading : located->escaped) {
        QCOMPARE(reading.drive.letter, letter);
        // The drive path of an escaped reading is checked by what it maps to, because the rows
        // state only host paths.
        QCOMPARE(table.hostPath(reading.drivePath).value_or(QByteArray()), reading.hostPath); // the way back agrees
        hosts.append(reading.hostPath);
    }
    QCOMPARE(hosts, escapedHosts);
}

void TestDrives::roundTrip()
{
    const sys::DriveTable table = pathTable();
    for (const QByteArray &path : {QByteArray("C:\\usr\\lib"), QByteArray("D:\\a\\\xff\xfe"), QByteArray("G:\\x y\\z"),
                                   QByteArray("C:\\back/slash\\a/x5Cb")})
        QCOMPARE(table.drivePath(table.hostPath(path).value()), path);
}

// The folders shown as drives are in the table beside the volumes of every
// reading, each under its own letter, which a volume read with it gives up;
// they go when they are no longer shown.
void TestDrives::foldersShownStayThroughEveryReading()
{
    // The same volumes that pathTable() has applied, so applying it again changes nothing by
    // itself.
    const sys::DriveTableReading reading{{}, PathTable, {}, {}};
    sys::DriveTable table = pathTable();
    // T is a free letter, while G belongs to the USB stick and is taken over by the folder.
    table.showFolders({{'T', DriveKind::Fixed, "/tmp/shown", {}, {}}, {'G', DriveKind::Fixed, "/srv/g", {}, {}}});
    // The order is by letter and not volumes first, so the folder on G stands before T.
    const QStringList shown = {"C:/", "D:/home", "G:/srv/g", "T:/tmp/shown"};
    QCOMPARE(tableText(table), shown);
    QCOMPARE(table.shownFolderLetters(), (QSet<char>{'G', 'T'})); // no volume is given them
    QCOMPARE(table.hostPath("T:\\a\\b").value_or(QByteArray()), QByteArray("/tmp/shown/a/b"));

    // apply() returns the letters that have gone. The stick is in this reading but gets no letter,
    // and the folder on G is not reported as lost.
    QCOMPARE(table.apply(reading), QList<char>{}); // the next reading: nothing went
    QCOMPARE(tableText(table), shown);

    // showFolders() replaces the whole set, so an empty list takes both folders away and returns
    // their letters.
    QCOMPARE(table.showFolders({}), (QList<char>{'G', 'T'}));
    QVERIFY(!table.driveOf('T'));
    QVERIFY(!table.driveOf('G')); // until a reading gives the volume its letter again
    table.apply(reading);
    QCOMPARE(tableText(table), (QStringList{"C:/", "D:/home", "G:/media/user/USB STICK"}));

    // Folders given when the table is made join its first reading.
    QCOMPARE(tableText(pathTable({{'T', DriveKind::Fixed, "/tmp/shown", {}, {}}})),
             (QStringList{"C:/", "D:/home", "G:/media/user/USB STICK", "T:/tmp/shown"}));
}

// A table is a handle: its copies share one table, another table is apart,
// and a copy held by a helper thread keeps the table it shares alive after
// every other copy has gone.
void TestDrives::copiesShareOneTable()
{
    // Held by pointer so that this copy can be destroyed in the middle of the test.
    auto table = std::make_unique<sys::DriveTable>(pathTable());
    const sys::DriveTable copy = *table;
    const sys::DriveTable other = pathTable();
    // The change is made after the copy was taken, so seeing it through the copy proves shared
    // data and not equal contents.
    table->showFolders({{'T', DriveKind::Fixed, "/tmp/shown", {}, {}}});
    QCOMPARE(copy.hostPath("T:\\a").value_or(QByteArray()), QByteArray("/tmp/shown/a"));
    QVERIFY(!other.driveOf('T'));

    std::mutex mutex;
    // Locked before the thread starts, which makes the helper wait until the table below has been
    // reset.
    std::unique_lock held(mutex);
    std::optional<QByteArray> answer;
    // The copy is made here in the starting thread, so the helper never reads through the pointer
    // that is reset. The mutex and the answer are captured by reference and must live until
    // join().
    std::thread helper([kept = *table, &mutex, &answer] {
        const std::lock_guard wait(mutex); // asks once the other copies have gone
        answer = kept.hostPath("T:\\b");
    });
    table.reset();
    held.unlock();
    // Joining comes before the answer is read, so the helper has finished writing it.
    helper.join();
    QCOMPARE(answer.value_or(QByteArray()), QByteArray("/tmp/shown/b"));
}

// A reading whose letters file could not be used tells whoever asked, once a
// run: the program says it on standard error, not at every reading.
void TestDrives::lettersForThisRunAreToldOnce()
{
    const sys::Failure damaged{sys::win32::FileCorrupt, sys::Operation::ReadFile, {{}, "/home/x/letters"}, {}, 0};
    sys::DriveTable table = pathTable();
    QList<sys::Failure> told;
    // Registered before the problem appears, so the call has to come from apply(). The list it
    // fills must outlive the table's use of the callback.
    table.whenLettersAreForThisRun([&told](const sys::Failure &problem) { told.append(problem); });
    QVERIFY(told.isEmpty()); // the letters were remembered so far
    table.apply(sys::DriveTableReading{{}, PathTable, {}, damaged});
    // The second reading carries the same problem, yet the list must still hold a single entry.
    table.apply(sys::DriveTableReading{{}, PathTable, {}, damaged});
    QCOMPARE(told, QList<sys::Failure>{damaged});

    // Asked after the table knew it: told at once.
    QList<sys::Failure> late;
    // No reading follows this call, so the entry can only come from the registration itself.
    table.whenLettersAreForThisRun([&late](const sys::Failure &problem) { late.append(problem); });
    QCOMPARE(late, QList<sys::Failure>{damaged});
}

// Verify reads "noatime" from them.
void TestDrives::mountOptionsAreKept()
{
    FixtureSystem fixture;
    const QList<Drive> table = sys::parseMountInfo(DesktopMountInfo, fixture.probes());
    // These are the options of the mount and not those of the file system after the dash, which
    // for the root are "rw,errors=remount-ro". On an empty list value(0) gives a default drive, so
    // the comparison fails instead of the access.
    QCOMPARE(table.value(0).mountOptions, QByteArray("rw,relatime"));
    const auto stick = std::find_if(table.cbegin(), table.cend(), [](const Drive &d) { return d.letter == 'G'; });
    QVERIFY(stick != table.cend());
    QCOMPARE(stick->mountOptions, QByteArray("rw,nosuid,nodev,relatime"));
}

// A FUSE volume whose program has stopped answering makes any look at its
// mount point wait for good: reading the drive table must not look at it,
// nor at its source.
void TestDrives::userProgramVolumesAreNotProbed()
{
    // Covers both forms of the type, "fuseblk" on a disk and "fuse." with a program's name on a
    // folder, so a check for one exact name would not be enough.
    const QByteArray mountInfo = R"(22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw
40 22 0:50 / /media/exfat rw,nosuid,nodev,relatime shared:40 - fuseblk /dev/sdb1 rw,user_id=0,group_id=0
41 22 0:51 / /media/vault rw,nosuid,nodev,relatime shared:41 - fuse.gocryptfs /home/u/.vault rw,user_id=1000
)";
    FixtureSystem fixture;
    sys::DriveProbes probes = fixture.probes();
    // The probes run on helper threads of their own, all at once.
    auto probed = std::make_shared<QList<QByteArray>>();
    // The list and its mutex are shared pointers captured by value, so they stay alive as long as
    // a probe function does, even on a thread that ends after this test.
    auto guard = std::make_shared<std::mutex>();
    probes.isDirectory = [probed, guard](const QByteArray &mountPoint) {
        // Appending to a QList from several threads at once is a data race, so each probe takes
        // the lock first.
        const std::lock_guard lock(*guard);
        probed->append(mountPoint);
        return true;
    };
    probes.labelOfMountPoint = [probed, guard](const QByteArray &mountPoint) {
        const std::lock_guard lock(*guard);
        probed->append(mountPoint);
        return QByteArray();
    };
    const QList<Drive> table = sys::parseMountInfo(mountInfo, probes);
    // Leaving out the probes must not cost the volumes their place: both still count as drives
    // after the root.
    QCOMPARE(table.size(), 3);
    QCOMPARE(table[1].mountPoint, QByteArray("/media/exfat"));
    QCOMPARE(table[2].mountPoint, QByteArray("/media/vault")); // a FUSE volume of a folder is a drive too
    // Taken again for reading, as a probe may still be adding to the list.
    const std::lock_guard lock(*guard);
    QVERIFY2(!probed->contains("/media/exfat"), "the FUSE disk's mount point was looked at");
    QVERIFY2(!probed->contains("/media/vault"), "the FUSE volume's mount point was looked at");
}

// The main function made here creates a QCoreApplication, so the tests need no display. The moc
// output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
