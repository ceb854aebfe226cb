// The tree walker: pre-order, pruning by mask, stopping, and the trees that
// must not break it (links back up, unreadable folders, very deep paths).
#include "scan/scantree.h"
#include "support/tempdrive.h"

#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

using scan::Recurse;
using scan::ScanTree;
using scan::Visit;
using testsupport::TempDrive;

namespace {

using Log = QList<QByteArray>; // "dir|name" in visiting order

Log walk(const QByteArray &dir, std::uint32_t mask, Recurse recurse = Recurse::Yes,
         const std::function<Visit(const QByteArray &, const QByteArray &)> &decide = {})
{
    Log log;
    ScanTree(dir, mask, recurse, [&](const QByteArray &path, const sys::TSearchRec &entry) {
        log.append(path + '|' + entry.Name);
        return decide ? decide(path, entry.Name) : Visit::Continue;
    });
    return log;
}

Log sorted(Log log)
{
    std::sort(log.begin(), log.end());
    return log;
}

// Every entry of a directory comes after the directory's own entry, and the
// directory's whole inside comes before the next entry of its parent.
bool isPreOrder(const Log &log)
{
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QByteArray inside = log[i].split('|').join('\\') + '|';
        qsizetype first = -1, last = -1;
        for (qsizetype j = 0; j < log.size(); ++j) {
            if (log[j].startsWith(inside) || log[j].startsWith(inside.chopped(1) + '\\')) {
                first = first < 0 ? j : first;
                last = j;
            }
        }
        if (first < 0)
            continue;
        if (first != i + 1)
            return false;
        for (qsizetype j = first; j <= last; ++j) {
            if (!log[j].startsWith(inside) && !log[j].startsWith(inside.chopped(1) + '\\'))
                return false;
        }
    }
    return true;
}

// Builds a chain of `depth` nested folders named "dd" with a file at the bottom.
void makeChain(const QByteArray &host, int depth)
{
    int fd = open(host.constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        QVERIFY(mkdirat(fd, "dd", 0755) == 0);
        const int next = openat(fd, "dd", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    close(openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644));
    close(fd);
}

// Removes such a chain again, bottom up through open folders: the usual
// recursive removal stops at PATH_MAX.
void removeChain(const QByteArray &host, int depth)
{
    std::vector<int> folders{open(host.constData(), O_RDONLY | O_DIRECTORY)};
    for (int level = 0; level < depth; ++level)
        folders.push_back(openat(folders.back(), "dd", O_RDONLY | O_DIRECTORY));
    unlinkat(folders.back(), "bottom.txt", 0);
    for (int level = depth; level > 0; --level) {
        close(folders[level]);
        unlinkat(folders[level - 1], "dd", AT_REMOVEDIR);
    }
    close(folders[0]);
}

} // namespace

class TestScanTree : public QObject
{
    Q_OBJECT

private slots:
    void walksPreOrderAndLeavesHiddenAndSystemOut();
    void trailingBackslashIsRemovedOnce();
    void withoutRecursionListsOneDirectory();
    void stoppingASubDirectoryEndsOnlyIt();
    void stoppingTheWalkEndsEverything();
    void linksAreNeverEntered();
    void unreadableDirectoryIsPassedOver();
    void veryDeepTreeIsWalkedToTheEnd();
};

void TestScanTree::walksPreOrderAndLeavesHiddenAndSystemOut()
{
    TempDrive drive;
    drive.makeDir("a");
    drive.makeFile("a/x.txt");
    drive.makeDir("a/b");
    drive.makeFile("a/b/y.txt");
    drive.makeFile("z.txt");
    drive.makeDir(".hidden");
    drive.makeFile(".hidden/h.txt");
    drive.makeFifo("pipe");

    const Log log = walk(drive.path(), sys::attr::Directory | sys::attr::VolumeId);
    const Log expected = {"T:\\a\\b|.", "T:\\a\\b|..", "T:\\a\\b|y.txt", "T:\\a|.", "T:\\a|..",
                          "T:\\a|b",    "T:\\a|x.txt", "T:|a",           "T:|z.txt"};
    QCOMPARE(sorted(log), expected);
    QVERIFY2(isPreOrder(log), qPrintable(log.join(' ')));
}

void TestScanTree::trailingBackslashIsRemovedOnce()
{
    TempDrive drive;
    drive.makeFile("f");
    QCOMPARE(walk("T:\\", 0), Log{"T:|f"});
    QCOMPARE(walk("T:", 0), Log{"T:|f"});
}

void TestScanTree::withoutRecursionListsOneDirectory()
{
    TempDrive drive;
    drive.makeDir("a");
    drive.makeFile("a/inner");
    drive.makeFile("f");
    QCOMPARE(sorted(walk(drive.path(), sys::attr::Directory, Recurse::No)), (Log{"T:|a", "T:|f"}));
}

void TestScanTree::stoppingASubDirectoryEndsOnlyIt()
{
    TempDrive drive;
    drive.makeDir("a");
    drive.makeFile("a/1");
    drive.makeFile("a/2");
    drive.makeDir("b");
    drive.makeFile("b/3");
    const Log log = walk(drive.path(), 0x18, Recurse::Yes, [](const QByteArray &dir, const QByteArray &) {
        return dir == "T:\\a" ? Visit::StopThisDirectory : Visit::Continue;
    });
    QCOMPARE(std::count_if(log.cbegin(), log.cend(), [](const QByteArray &line) { return line.startsWith("T:\\a|"); }),
             1);
    QVERIFY(log.contains("T:\\b|3"));
    QVERIFY(log.contains("T:|b"));
}

void TestScanTree::stoppingTheWalkEndsEverything()
{
    TempDrive drive;
    for (const char *name : {"1", "2", "3"})
        drive.makeFile(name);
    QCOMPARE(walk(drive.path(), 0, Recurse::Yes, [](auto &, auto &) { return Visit::StopWalk; }).size(), 1);
}

void TestScanTree::linksAreNeverEntered()
{
    TempDrive drive;
    drive.makeDir("a");
    drive.makeLink("a/up", "..");
    drive.makeLink("loop", ".");
    const Log log = walk(drive.path(), 0x18);
    QVERIFY(log.contains("T:\\a|up"));
    QVERIFY(log.contains("T:|loop"));
    QCOMPARE(log.size(), 5); // a, loop, and a's ".", ".." and "up"
}

void TestScanTree::unreadableDirectoryIsPassedOver()
{
    TempDrive drive;
    drive.makeDir("locked");
    drive.makeFile("locked/secret");
    drive.makeDir("open");
    drive.makeFile("open/visible");
    chmod(drive.host("locked").constData(), 0);
    const QByteArray root = drive.path();
    const bool passedOver = testsupport::runUnprivileged([&] {
        const Log log = walk(root, 0x18);
        return log.contains("T:|locked") && !log.contains("T:\\locked|secret") && log.contains("T:\\open|visible");
    });
    chmod(drive.host("locked").constData(), 0755);
    QVERIFY(passedOver);
}

void TestScanTree::veryDeepTreeIsWalkedToTheEnd()
{
    // 10,000 levels: the paths are far longer than PATH_MAX. The walk holds one
    // open directory per level, so a machine whose hard limit on open files is
    // lower gets a tree as deep as that limit allows.
    struct rlimit limit = {};
    getrlimit(RLIMIT_NOFILE, &limit);
    const int Depth = int(std::min<rlim_t>(10000, limit.rlim_max - 100));
    QVERIFY2(Depth * 3 > PATH_MAX, "the tree must be deeper than PATH_MAX allows");
    TempDrive drive;
    drive.makeDir("deep");
    makeChain(drive.host("deep"), Depth);
    drive.makeFile("zz-after.txt");
    qsizetype folders = 0;
    bool bottomSeen = false;
    bool afterSeen = false;
    ScanTree(drive.path(), sys::attr::Directory, Recurse::Yes,
             [&](const QByteArray &dir, const sys::TSearchRec &entry) {
                 folders += entry.Name == "dd";
                 bottomSeen = bottomSeen || (entry.Name == "bottom.txt" && dir.size() > Depth * 3);
                 afterSeen = afterSeen || entry.Name == "zz-after.txt";
                 return Visit::Continue;
             });
    removeChain(drive.host("deep"), Depth);
    QCOMPARE(folders, Depth);
    QVERIFY(bottomSeen);
    QVERIFY(afterSeen);
}

QTEST_GUILESS_MAIN(TestScanTree)
#include "tst_scantree.moc"
