// SPDX-License-Identifier: GPL-3.0-or-later
// The tree walker: pre-order, folders first, pruning by mask, stopping, and the trees that
// must not break it (links back up, unreadable folders, very deep paths).
#include "scan/scantree.h"
#include "scan/treewalk.h"
#include "scan/workqueue.h"
#include "support/forkalone.h"
#include "support/silentfusemount.h"
#include "support/tempdrive.h"
#include "sys/filetime.h"

#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <QDir>
#include <QSet>

#include <atomic>
#include <chrono>
#include <climits>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>

using scan::Recurse;
using scan::ScanTree;
using scan::StatRequests;
using scan::Visit;
using testsupport::TempDrive;

namespace {

using Log = QList<QByteArray>; // "dir|name" in visiting order

// The walk's start at `relative` (e.g. "a/b") inside the test drive.
scan::WalkStart startOf(const TempDrive &drive, const QByteArray &relative = {})
{
    return {drive.path(relative), drive.host(relative)};
}

scan::WalkOptions options(std::uint32_t mask, int threads, StatRequests requests, Recurse recurse = Recurse::Yes)
{
    return {mask, threads, recurse, requests};
}

// The one-thread walk (in a fixed order with the plain calls).
Log walk(const scan::WalkStart &start, std::uint32_t mask, StatRequests requests, Recurse recurse = Recurse::Yes,
         const std::function<Visit(const QByteArray &, const QByteArray &)> &decide = {})
{
    Log log;
    ScanTree(start, options(mask, 1, requests, recurse), [&](int) {
        return scan::Visitor{[&](const QByteArray &path, const sys::TSearchRec &entry) {
            log.append(path + '|' + entry.Name);
            return decide ? decide(path, entry.Name) : Visit::Continue;
        }};
    });
    return log;
}

// The walker's tests run through both ways of asking for the entries'
// stamps: batched through io_uring, and one plain call per entry.
const QList<std::pair<QByteArray, StatRequests>> RequestPaths = {{"io_uring", StatRequests::Batched},
                                                                 {"plain calls", StatRequests::Plain}};

void addRequestRows()
{
    QTest::addColumn<int>("requests");
    for (const auto &[name, requests] : RequestPaths)
        QTest::newRow(name.constData()) << int(requests);
}

// Whether a row asks for batches the kernel refuses here.
bool refusedHere(StatRequests requests)
{
    return requests == StatRequests::Batched && !scan::batchedStatsAllowed();
}

constexpr const char *RefusedMessage = "the kernel refuses io_uring here: the plain-call rows cover this walk";

// The number of descriptors the process holds.
qsizetype openDescriptors()
{
    return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

Log sorted(Log log)
{
    std::sort(log.begin(), log.end());
    return log;
}

// Every entry of a directory comes after the directory's own entry.
bool isPreOrder(const Log &log)
{
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QByteArrayList dirAndName = log[i].split('|');
        const qsizetype cut = dirAndName[0].lastIndexOf('\\');
        if (cut < 0)
            continue; // an entry of the start
        const QByteArray ownEntry = dirAndName[0].left(cut) + '|' + dirAndName[0].mid(cut + 1);
        const qsizetype own = log.indexOf(ownEntry);
        if (own < 0 || own > i)
            return false;
    }
    return true;
}

// Builds a chain of `depth` nested folders named "dd" with a file at the
// bottom, and a file "f" in each folder of the chain.
void makeChain(const QByteArray &host, int depth)
{
    int fd = open(host.constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        if (level > 0)
            close(openat(fd, "f", O_WRONLY | O_CREAT, 0644));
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
        unlinkat(folders[level - 1], "f", 0);
        close(folders[level]);
        unlinkat(folders[level - 1], "dd", AT_REMOVEDIR);
    }
    close(folders[0]);
}

// Runs `check` in a child process whose open-file limit, soft and hard, is
// what `limitInChild` gives there (so nothing can raise it again), and
// returns what it printed. A child that hangs is ended after two minutes.
QByteArray runLimited(const std::function<rlim_t()> &limitInChild, const std::function<QByteArray()> &check)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = testsupport::forkAlone();
    if (child == 0) {
        close(channel[0]);
        const rlim_t limit = limitInChild();
        const struct rlimit low = {limit, limit};
        const QByteArray report = setrlimit(RLIMIT_NOFILE, &low) == 0 ? check() : QByteArray("setrlimit failed");
        const bool written = write(channel[1], report.constData(), size_t(report.size())) == report.size();
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    QByteArray report;
    char chunk[4096];
    for (ssize_t got = 0; (got = read(channel[0], chunk, sizeof chunk)) > 0;)
        report.append(chunk, got);
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed: " + report;
    return report;
}

QByteArray runWithOpenFileLimit(rlim_t limit, const std::function<QByteArray()> &check)
{
    return runLimited([limit] { return limit; }, check);
}

// The same with only `spare` descriptors left beyond those the child holds
// (the test runner's and Qt's own vary from one harness to another).
QByteArray runWithSpareDescriptors(int spare, const std::function<QByteArray()> &check)
{
    return runLimited(
        [spare] {
            int fd = 0;
            for (int free = 0; free < spare; ++fd)
                free += fcntl(fd, F_GETFD) == -1 ? 1 : 0;
            return rlim_t(fd);
        },
        check);
}

// Builds `chains` chains side by side, "c0" .. "c<chains - 1>", each a line of
// `depth` nested folders ("cN", then "dd" below it) with one file "f" in each.
void makeWideTree(const QByteArray &host, int chains, int depth)
{
    const int root = open(host.constData(), O_RDONLY | O_DIRECTORY);
    for (int chain = 0; chain < chains; ++chain) {
        const QByteArray top = "c" + QByteArray::number(chain);
        QVERIFY(mkdirat(root, top.constData(), 0755) == 0);
        int fd = openat(root, top.constData(), O_RDONLY | O_DIRECTORY);
        for (int level = 1; level <= depth; ++level) {
            close(openat(fd, "f", O_WRONLY | O_CREAT, 0644));
            if (level == depth)
                break;
            QVERIFY(mkdirat(fd, "dd", 0755) == 0);
            const int next = openat(fd, "dd", O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
        }
        close(fd);
    }
    close(root);
}

// The level of a folder in a chain of "dd" folders, from its drive path.
// Each level of the chain is named "d\d": a drive path carries the name's own
// backslash as "/", and a folder opened again must be found by its real name.
int levelOf(const QByteArray &dir)
{
    return int(dir.count("\\d/d"));
}

QByteArray chainPath(int level)
{
    QByteArray path = "deep";
    for (int i = 0; i < level; ++i)
        path += "/d\\d";
    return path;
}

QByteArray levelList(const QSet<int> &levels)
{
    QList<int> sortedLevels(levels.cbegin(), levels.cend());
    std::sort(sortedLevels.begin(), sortedLevels.end());
    QByteArrayList texts;
    for (int level : sortedLevels)
        texts.append(QByteArray::number(level));
    return texts.join(',');
}

// A tree of `fanout` folders per folder, `depth` levels deep, with `files`
// files in each folder whose access days repeat every three files, so that
// days tie; plus a hidden folder, a link to a folder and a FIFO at the top.
void makeBushyTree(const TempDrive &drive, int fanout, int depth, int files)
{
    const QDateTime day = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
    QByteArrayList level{""};
    for (int d = 0; d < depth; ++d) {
        QByteArrayList next;
        for (const QByteArray &parent : level) {
            for (int f = 0; f < fanout; ++f) {
                const QByteArray dir = (parent.isEmpty() ? "" : parent + '/') + "d" + QByteArray::number(f);
                drive.makeDir(dir);
                for (int i = 0; i < files; ++i) {
                    const QByteArray file = dir + "/f" + QByteArray::number(i);
                    drive.makeFile(file);
                    drive.setTimes(file, day.addDays(i % 3), day);
                }
                next.append(dir);
            }
        }
        level = next;
    }
    drive.makeDir(".hidden");
    drive.makeFile(".hidden/unseen");
    drive.makeLink("link", "d0");
    drive.makeFifo("pipe");
    drive.makeFile("top.txt");
}

// What a walk saw, whatever the order: every visit ("dir|name|access time"),
// sorted, then the votes per access day, merged from the workers' own counts.
// Folders show no time: reading a folder moves its access time.
QByteArray visitLine(const QByteArray &dir, const sys::TSearchRec &entry)
{
    const bool isFolder = entry.Attr & sys::attr::Directory;
    return dir + '|' + entry.Name + '|' + (isFolder ? QByteArray() : QByteArray::number(entry.FindData.lastAccessTime));
}

QByteArray survey(const scan::WalkStart &root, const scan::WalkOptions &options,
                  const std::function<Visit(const QByteArray &, const QByteArray &)> &decide)
{
    struct Worker {
        Log log;
        QMap<sys::FileTime, int> days;
    };
    std::vector<Worker> workers(std::size_t(std::max(options.threads, 1)));
    ScanTree(root, options, [&](int index) {
        Worker &worker = workers[std::size_t(index)];
        return scan::Visitor{[&worker, &decide](const QByteArray &dir, const sys::TSearchRec &entry) {
            worker.log.append(visitLine(dir, entry));
            if (!(entry.Attr & sys::attr::Directory))
                ++worker.days[entry.FindData.lastAccessTime / (sys::FileTime(864000000000))];
            return decide ? decide(dir, entry.Name) : Visit::Continue;
        }};
    });
    Log log;
    QMap<sys::FileTime, int> days;
    for (const Worker &worker : workers) {
        log += worker.log;
        for (auto day = worker.days.cbegin(); day != worker.days.cend(); ++day)
            days[day.key()] += day.value();
    }
    QByteArray votes;
    for (auto day = days.cbegin(); day != days.cend(); ++day)
        votes += QByteArray::number(day.key()) + '=' + QByteArray::number(day.value()) + ' ';
    return sorted(log).join('\n') + "\nvotes: " + votes;
}

// What a worker of the parallel walk has when it takes a folder whose
// descriptor the queue gave back: the walk's root, and nobody to share with.
class RootOnly : public scan::detail::WorkSharing
{
public:
    explicit RootOnly(scan::detail::WalkRoot root) : m_root(root) { }
    bool wantsWork() const override { return false; }
    void share(QByteArray, scan::detail::OpenDirectory) override { }
    scan::detail::WalkRoot root() const override { return m_root; }
    void giveBackDescriptors() override { }
    bool waitToRunAlone() override { return true; }
    void goOnTogether() override { }

private:
    scan::detail::WalkRoot m_root;
};

} // namespace

class TestScanTree : public QObject
{
    Q_OBJECT

private slots:
    void walksPreOrderAndLeavesHiddenAndSystemOut_data();
    void walksPreOrderAndLeavesHiddenAndSystemOut();
    void trailingBackslashIsRemovedOnce();
    void withoutRecursionListsOneDirectory_data();
    void withoutRecursionListsOneDirectory();
    void stoppingASubDirectoryEndsOnlyIt();
    void stoppingTheWalkEndsEverything();
    void linksAreNeverEntered_data();
    void linksAreNeverEntered();
    void linkTargetsDecideTheFolderBit_data();
    void linkTargetsDecideTheFolderBit();
    void otherVolumesAreNeverAsked_data();
    void otherVolumesAreNeverAsked();
    void unreadableDirectoryIsPassedOver_data();
    void unreadableDirectoryIsPassedOver();
    void startThatCannotBeListedIsReported();
    void veryDeepTreeIsWalkedToTheEnd_data();
    void veryDeepTreeIsWalkedToTheEnd();
    void wideTreeIsCountedUnderALowLimit_data();
    void wideTreeIsCountedUnderALowLimit();
    void folderGivenBackIsCheckedWhenOpenedAgain_data();
    void folderGivenBackIsCheckedWhenOpenedAgain();
    void stopReachesWorkersShortOfDescriptors();
    void oneStarvedWorkerAtATimeRunsAlone();
    void closedAncestorsAreOpenedAgain_data();
    void closedAncestorsAreOpenedAgain();
    void parallelWalkSeesWhatOneThreadSees_data();
    void parallelWalkSeesWhatOneThreadSees();
    void stopFromAnyWorkerEndsEveryWorker();
    void stopWithRequestsInFlightLeavesNothingOpen_data();
    void stopWithRequestsInFlightLeavesNothingOpen();
    void failureInAWorkerReachesTheCaller();
};

void TestScanTree::walksPreOrderAndLeavesHiddenAndSystemOut_data()
{
    addRequestRows();
}

void TestScanTree::walksPreOrderAndLeavesHiddenAndSystemOut()
{
    QFETCH(int, requests);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    TempDrive drive;
    drive.makeDir("a");
    drive.makeFile("a/x.txt");
    drive.makeDir("a/b");
    drive.makeFile("a/b/y.txt");
    drive.makeFile("z.txt");
    drive.makeDir(".hidden");
    drive.makeFile(".hidden/h.txt");
    drive.makeFifo("pipe");

    const Log log = walk(startOf(drive), sys::attr::Directory | sys::attr::VolumeId, StatRequests(requests));
    const Log expected = {"T:\\a\\b|.", "T:\\a\\b|..", "T:\\a\\b|y.txt", "T:\\a|.", "T:\\a|..",
                          "T:\\a|b",    "T:\\a|x.txt", "T:|a",           "T:|z.txt"};
    QCOMPARE(sorted(log), expected);
    QVERIFY2(isPreOrder(log), qPrintable(log.join(' ')));
    // The folders first, whatever the listing's order: the files' stats come meanwhile.
    QVERIFY2(log.indexOf("T:|a") < log.indexOf("T:|z.txt"), qPrintable(log.join(' ')));
    QVERIFY2(log.indexOf("T:\\a|b") < log.indexOf("T:\\a|x.txt"), qPrintable(log.join(' ')));
}

void TestScanTree::trailingBackslashIsRemovedOnce()
{
    TempDrive drive;
    drive.makeFile("f");
    QCOMPARE(walk({"T:\\", drive.host()}, 0, StatRequests::Plain), Log{"T:|f"});
    QCOMPARE(walk({"T:", drive.host()}, 0, StatRequests::Plain), Log{"T:|f"});
}

void TestScanTree::withoutRecursionListsOneDirectory_data()
{
    addRequestRows();
}

void TestScanTree::withoutRecursionListsOneDirectory()
{
    QFETCH(int, requests);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    TempDrive drive;
    drive.makeDir("a");
    drive.makeFile("a/inner");
    drive.makeFile("f");
    QCOMPARE(sorted(walk(startOf(drive), sys::attr::Directory, StatRequests(requests), Recurse::No)),
             (Log{"T:|a", "T:|f"}));
}

void TestScanTree::stoppingASubDirectoryEndsOnlyIt()
{
    TempDrive drive;
    drive.makeDir("a");
    drive.makeFile("a/1");
    drive.makeFile("a/2");
    drive.makeDir("b");
    drive.makeFile("b/3");
    const Log log =
        walk(startOf(drive), 0x18, StatRequests::Batched, Recurse::Yes, [](const QByteArray &dir, const QByteArray &) {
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
    QCOMPARE(
        walk(startOf(drive), 0, StatRequests::Batched, Recurse::Yes, [](auto &, auto &) { return Visit::StopWalk; })
            .size(),
        1);
}

void TestScanTree::linksAreNeverEntered_data()
{
    addRequestRows();
}

void TestScanTree::linksAreNeverEntered()
{
    QFETCH(int, requests);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    TempDrive drive;
    drive.makeDir("a");
    drive.makeLink("a/up", "..");
    drive.makeLink("loop", ".");
    const Log log = walk(startOf(drive), 0x18, StatRequests(requests));
    QVERIFY(log.contains("T:\\a|up"));
    QVERIFY(log.contains("T:|loop"));
    QCOMPARE(log.size(), 5); // a, loop, and a's ".", ".." and "up"
}

// A link that leads to a folder is listed with the folders (so it does not
// vote) and never entered; a link to a file, or to nothing, is a file with
// the link's own stamps, not its target's.
void TestScanTree::linkTargetsDecideTheFolderBit_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("threads");
    QTest::addColumn<std::uint32_t>("mask");
    QTest::addColumn<QByteArray>("expected"); // "name:F" (folder bit) or "name:<day of access>", sorted

    const QByteArray all = "dangling:13 to-file:12 to-folder:F up:F";
    for (const auto &[name, requests] : RequestPaths) {
        QTest::newRow(name + ", one thread") << int(requests) << 1 << std::uint32_t(0x18) << all;
        QTest::newRow(name + ", three workers") << int(requests) << 3 << std::uint32_t(0x18) << all;
        QTest::newRow(name + ", files only: links to folders left out")
            << int(requests) << 1 << std::uint32_t(0) << QByteArray("dangling:13 to-file:12");
    }
}

void TestScanTree::linkTargetsDecideTheFolderBit()
{
    QFETCH(int, requests);
    QFETCH(int, threads);
    QFETCH(std::uint32_t, mask);
    QFETCH(QByteArray, expected);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    const QDate march = QDate(2026, 3, 1);
    const auto day = [&](int d) { return QDateTime(march.addDays(d - 1), QTime(12, 0), Qt::UTC); };
    TempDrive drive;
    drive.makeDir("dir");
    drive.makeFile("dir/target.txt");
    drive.setTimes("dir/target.txt", day(20), day(1));
    drive.makeLink("to-file", "dir/target.txt");
    drive.setTimes("to-file", day(12), day(1));
    drive.makeLink("to-folder", "dir");
    drive.makeLink("dir/up", "..");
    drive.makeLink("dangling", "missing");
    drive.setTimes("dangling", day(13), day(1));
    std::vector<Log> seen(static_cast<std::size_t>(threads));
    ScanTree(startOf(drive), options(mask, threads, StatRequests(requests)), [&](int worker) {
        Log &mine = seen[std::size_t(worker)];
        return scan::Visitor{[&mine](const QByteArray &, const sys::TSearchRec &entry) {
            if (entry.Attr & sys::attr::ReparsePoint) {
                const bool folder = entry.Attr & sys::attr::Directory;
                const QDate accessed =
                    QDateTime::fromSecsSinceEpoch(sys::unixSecondsFromFileTime(entry.FindData.lastAccessTime), Qt::UTC)
                        .date();
                mine.append(entry.Name + ':' + (folder ? QByteArray("F") : QByteArray::number(accessed.day())));
            }
            return Visit::Continue;
        }};
    });
    Log links;
    for (const Log &mine : seen)
        links += mine;
    QCOMPARE(sorted(links).join(' '), expected);
}

// Another volume mounted inside the walked one, whose server never answers:
// the walk neither enters it nor waits on it. Where the mask leaves system
// entries out (as Verify's does), its mount point is not even looked at.
void TestScanTree::otherVolumesAreNeverAsked_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<std::uint32_t>("mask");
    QTest::addColumn<QByteArray>("expected"); // the top folder's entries, sorted, "name:attributes" for folders

    for (const auto &[name, requests] : RequestPaths) {
        QTest::newRow(name + ", system entries left out")
            << int(requests) << std::uint32_t(sys::attr::Directory) << QByteArray("a.txt plain:10");
        QTest::newRow(name + ", system entries shown, not entered")
            << int(requests) << std::uint32_t(sys::attr::Directory | sys::attr::SysFile)
            << QByteArray("a.txt mounted:14 plain:10");
    }
}

void TestScanTree::otherVolumesAreNeverAsked()
{
    QFETCH(int, requests);
    QFETCH(std::uint32_t, mask);
    QFETCH(QByteArray, expected);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("no /dev/fuse here to stand in for a volume that no longer answers");
    TempDrive drive;
    drive.makeDir("mounted");
    drive.makeDir("plain");
    drive.makeFile("plain/inside.txt");
    drive.makeFile("a.txt");
    testsupport::SilentFuseMount silent(drive.host("mounted"));
    if (!silent.isMounted())
        QSKIP("mounting a FUSE volume needs CAP_SYS_ADMIN");
    auto walking = std::async(std::launch::async, [&] {
        Log top;
        Log below;
        ScanTree(startOf(drive), options(mask, 1, StatRequests(requests)), [&](int) {
            return scan::Visitor{[&](const QByteArray &dir, const sys::TSearchRec &entry) {
                if (dir == "T:") {
                    const auto bits = entry.Attr & (sys::attr::Directory | sys::attr::SysFile);
                    top.append(entry.Name + (bits ? ':' + QByteArray::number(bits, 16) : QByteArray()));
                }
                if (dir.startsWith("T:\\mounted"))
                    below.append(entry.Name);
                return Visit::Continue;
            }};
        });
        return sorted(top).join(' ') + (below.isEmpty() ? QByteArray() : " entered: " + below.join(' '));
    });
    if (walking.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        silent.closeConnection(); // fails the waiting request, so the walk ends
        walking.wait();
        QFAIL("the walk waited on a volume mounted inside the one it walks");
    }
    QCOMPARE(walking.get(), expected);
}

void TestScanTree::unreadableDirectoryIsPassedOver_data()
{
    addRequestRows();
}

void TestScanTree::unreadableDirectoryIsPassedOver()
{
    QFETCH(int, requests);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    TempDrive drive;
    drive.makeDir("locked");
    drive.makeFile("locked/secret");
    drive.makeDir("open");
    drive.makeFile("open/visible");
    chmod(drive.host("locked").constData(), 0);
    const scan::WalkStart root = startOf(drive);
    const bool passedOver = testsupport::runUnprivileged([&] {
        Log log;
        Log unlisted;
        ScanTree(root, options(0x18, 1, StatRequests(requests)), [&](int) {
            return scan::Visitor{[&](const QByteArray &dir, const sys::TSearchRec &entry) {
                                     log.append(dir + '|' + entry.Name);
                                     return Visit::Continue;
                                 },
                                 [&](const QByteArray &dir) { unlisted.append(dir); }};
        });
        const bool oneThreadPassesOver = log.contains("T:|locked") && !log.contains("T:\\locked|secret")
            && log.contains("T:\\open|visible") && unlisted == Log{"T:\\locked"};
        // Four workers: the folder is reported once, by the worker that met it.
        std::vector<Log> reports(4);
        ScanTree(root, options(0x18, 4, StatRequests(requests)), [&](int worker) {
            Log &report = reports[std::size_t(worker)];
            return scan::Visitor{[](const QByteArray &, const sys::TSearchRec &) { return Visit::Continue; },
                                 [&report](const QByteArray &dir) { report.append(dir); }};
        });
        Log parallelUnlisted;
        for (const Log &report : reports)
            parallelUnlisted += report;
        return oneThreadPassesOver && parallelUnlisted == Log{"T:\\locked"};
    });
    chmod(drive.host("locked").constData(), 0755);
    QVERIFY(passedOver);
}

void TestScanTree::startThatCannotBeListedIsReported()
{
    TempDrive drive;
    Log unlisted;
    bool visited = false;
    ScanTree(startOf(drive, "missing"), options(0x18, 1, StatRequests::Batched), [&](int) {
        return scan::Visitor{[&](const QByteArray &, const sys::TSearchRec &) {
                                 visited = true;
                                 return Visit::Continue;
                             },
                             [&](const QByteArray &dir) { unlisted.append(dir); }};
    });
    QVERIFY(!visited);
    QCOMPARE(unlisted, Log{"T:\\missing"});
}

void TestScanTree::veryDeepTreeIsWalkedToTheEnd_data()
{
    addRequestRows();
}

void TestScanTree::veryDeepTreeIsWalkedToTheEnd()
{
    // 10,000 levels under a limit of 256 open files: the paths are far longer
    // than PATH_MAX, and a walk that kept a directory open per level would
    // lose everything below the 250th. Each level holds a file, looked up
    // while the walk keeps closing and opening its ancestors again.
    QFETCH(int, requests);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    const int Depth = 10000;
    TempDrive drive;
    drive.makeDir("deep");
    makeChain(drive.host("deep"), Depth);
    drive.makeFile("zz-after.txt");
    const scan::WalkStart root = startOf(drive);
    struct Seen {
        qsizetype folders = 0;
        qsizetype files = 0;
        bool bottom = false;
        bool after = false;
        Log unlisted;
    };
    const auto visitor = [&](Seen &seen) {
        return scan::Visitor{[&seen](const QByteArray &dir, const sys::TSearchRec &entry) {
                                 seen.folders += entry.Name == "dd";
                                 seen.files += entry.Name == "f";
                                 seen.bottom =
                                     seen.bottom || (entry.Name == "bottom.txt" && dir.size() > qsizetype(Depth) * 3);
                                 seen.after = seen.after || entry.Name == "zz-after.txt";
                                 return Visit::Continue;
                             },
                             [&seen](const QByteArray &dir) { seen.unlisted.append(dir.left(40)); }};
    };
    const auto summary = [](const std::vector<Seen> &workers) {
        Seen all;
        for (const Seen &seen : workers) {
            all.folders += seen.folders;
            all.files += seen.files;
            all.bottom = all.bottom || seen.bottom;
            all.after = all.after || seen.after;
            all.unlisted += seen.unlisted;
        }
        return "folders=" + QByteArray::number(all.folders) + " files=" + QByteArray::number(all.files)
            + " bottom=" + QByteArray::number(all.bottom) + " after=" + QByteArray::number(all.after)
            + " unlisted=" + all.unlisted.join(',');
    };
    const auto walkWith = [&](int threads) {
        return runWithOpenFileLimit(256, [&] {
            std::vector<Seen> seen(static_cast<std::size_t>(threads));
            ScanTree(root, options(sys::attr::Directory, threads, StatRequests(requests)),
                     [&](int worker) { return visitor(seen[std::size_t(worker)]); });
            return summary(seen);
        });
    };
    const QByteArray oneThread = walkWith(1);
    const QByteArray fourThreads = walkWith(4);
    removeChain(drive.host("deep"), Depth);
    const QByteArray expected = "folders=" + QByteArray::number(Depth) + " files=" + QByteArray::number(Depth - 1)
        + " bottom=1 after=1 unlisted=";
    QCOMPARE(oneThread, expected);
    QCOMPARE(fourThreads, expected);
}

// Many chains side by side, walked by several workers with few open files
// allowed: the folders waiting for a worker must not keep the descriptors
// that the busy workers need, or whole chains go unread. Every entry is
// visited exactly once and no folder is reported as unreadable, down to
// three spare descriptors (what the one-thread walk needs too: the folder
// being read, its child, and the folder a walk starts from); a worker's ring
// gives its descriptor up for them.
void TestScanTree::wideTreeIsCountedUnderALowLimit_data()
{
    QTest::addColumn<int>("chains");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("limit"); // open files, soft and hard; or 0:
    QTest::addColumn<int>("spare"); // descriptors left beyond those already open
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("requests");

    for (const auto &[name, requests] : RequestPaths) {
        const int r = int(requests);
        QTest::newRow(name + ", 16 open files, 4 workers") << 40 << 20 << 16 << 0 << 4 << r;
        QTest::newRow(name + ", 20 open files, 4 workers") << 40 << 20 << 20 << 0 << 4 << r;
        QTest::newRow(name + ", 16 open files, 8 workers") << 40 << 20 << 16 << 0 << 8 << r;
        QTest::newRow(name + ", three spare descriptors, 1 worker") << 40 << 20 << 0 << 3 << 1 << r;
        QTest::newRow(name + ", three spare descriptors, 4 workers") << 40 << 20 << 0 << 3 << 4 << r;
        QTest::newRow(name + ", two workers short of descriptors at once") << 40 << 20 << 0 << 3 << 2 << r;
        QTest::newRow(name + ", three spare descriptors, 8 workers") << 40 << 20 << 0 << 3 << 8 << r;
        QTest::newRow(name + ", deep chains, three spare descriptors, 4 workers") << 4 << 500 << 0 << 3 << 4 << r;
    }
}

void TestScanTree::wideTreeIsCountedUnderALowLimit()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer opens descriptors of its own: the spare ones counted here are not spare under it");
#endif
    QFETCH(int, chains);
    QFETCH(int, depth);
    QFETCH(int, limit);
    QFETCH(int, spare);
    QFETCH(int, threads);
    QFETCH(int, requests);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    TempDrive drive;
    makeWideTree(drive.host(), chains, depth);
    const scan::WalkStart root = startOf(drive);
    const auto walkAll = [&] {
        struct Seen {
            Log visits;
            qsizetype unlisted = 0;
        };
        std::vector<Seen> seen(static_cast<std::size_t>(threads));
        ScanTree(root, options(sys::attr::Directory, threads, StatRequests(requests)), [&](int worker) {
            Seen &mine = seen[std::size_t(worker)];
            return scan::Visitor{[&mine](const QByteArray &dir, const sys::TSearchRec &entry) {
                                     mine.visits.append(dir + '|' + entry.Name);
                                     return Visit::Continue;
                                 },
                                 [&mine](const QByteArray &) { ++mine.unlisted; }};
        });
        QSet<QByteArray> distinct;
        qsizetype visits = 0, unlisted = 0;
        for (const Seen &mine : seen) {
            distinct.unite(QSet<QByteArray>(mine.visits.cbegin(), mine.visits.cend()));
            visits += mine.visits.size();
            unlisted += mine.unlisted;
        }
        return "visits=" + QByteArray::number(visits) + " distinct=" + QByteArray::number(distinct.size())
            + " unlisted=" + QByteArray::number(unlisted);
    };
    const QByteArray report =
        limit > 0 ? runWithOpenFileLimit(rlim_t(limit), walkAll) : runWithSpareDescriptors(spare, walkAll);
    // Each folder is visited in its parent, with its "." and "..", and holds one file.
    const QByteArray all = QByteArray::number(4 * chains * depth);
    QCOMPARE(report, "visits=" + all + " distinct=" + all + " unlisted=0");
}
// A folder waiting for a worker gives its descriptor back when descriptors
// run short; the worker that takes it opens it again by its path, and must
// walk it only if it is still the folder that was met there.
void TestScanTree::folderGivenBackIsCheckedWhenOpenedAgain_data()
{
    QTest::addColumn<QByteArrayList>("renames"); // from, to (relative to the drive), in turn
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("unchanged: walked") << QByteArrayList{} << QByteArray("T:\\a\\b|f unlisted=");
    QTest::newRow("moved away: reported") << QByteArrayList{"a/b", "moved"} << QByteArray("unlisted=T:\\a\\b");
    QTest::newRow("another folder in its place: reported, not walked")
        << QByteArrayList{"a/b", "moved", "other/b", "a/b"} << QByteArray("unlisted=T:\\a\\b");
    QTest::newRow("its parent replaced by a folder alike: reported, not walked")
        << QByteArrayList{"a", "a-old", "other", "a"} << QByteArray("unlisted=T:\\a\\b");
}

void TestScanTree::folderGivenBackIsCheckedWhenOpenedAgain()
{
    QFETCH(QByteArrayList, renames);
    QFETCH(QByteArray, expected);
    TempDrive drive;
    for (const char *dir : {"a", "a/b", "other", "other/b"})
        drive.makeDir(dir);
    drive.makeFile("a/b/f");
    drive.makeFile("other/b/g");
    // The folder as the worker that met it recorded it, without its descriptor.
    scan::detail::OpenDirectory met;
    const int metFd = open(drive.host("a/b").constData(), O_RDONLY | O_DIRECTORY);
    sys::TSearchRec self;
    QVERIFY(sys::describeDirectory(metFd, 0, self, met.id));
    close(metFd);
    for (qsizetype i = 0; i + 1 < renames.size(); i += 2)
        QCOMPARE(rename(drive.host(renames[i]).constData(), drive.host(renames[i + 1]).constData()), 0);

    Log log;
    Log unlisted;
    const scan::TScanFunc visit = [&](const QByteArray &dir, const sys::TSearchRec &entry) {
        log.append(dir + '|' + entry.Name);
        return Visit::Continue;
    };
    const scan::TUnlistedFunc report = [&](const QByteArray &dir) { unlisted.append(dir); };
    const int rootFd = open(drive.host().constData(), O_RDONLY | O_DIRECTORY);
    RootOnly sharing({rootFd, 2}); // the root is "T:"
    scan::detail::TreeWalk walk({0, Recurse::Yes, sys::Stamps::Read, 3}, visit, report, nullptr, &sharing);
    walk.walk("T:\\a\\b", std::move(met));
    close(rootFd);
    QCOMPARE((log + Log{"unlisted=" + unlisted.join(',')}).join(' '), expected);
}

// Workers short of descriptors wait for one; when another worker stops the
// walk, they must end too, not wait on (a hang ends the child with a failure).
void TestScanTree::stopReachesWorkersShortOfDescriptors()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer opens descriptors of its own: the spare ones counted here are not spare under it");
#endif
    const int Threads = 8;
    TempDrive drive;
    makeWideTree(drive.host(), 40, 20);
    const scan::WalkStart root = startOf(drive);
    const QByteArray report = runWithSpareDescriptors(3, [&] {
        std::atomic<bool> stopped{false};
        std::atomic<int> visitsAfterStop{0};
        ScanTree(root, options(sys::attr::Directory, Threads, StatRequests::Batched), [&](int) {
            return scan::Visitor{[&](const QByteArray &dir, const sys::TSearchRec &entry) {
                if (stopped) {
                    ++visitsAfterStop;
                    // Time for the stopping worker to hand its StopWalk to the walk.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                if (dir != "T:\\c30\\dd\\dd" || entry.Name != "f")
                    return Visit::Continue;
                stopped = true;
                return Visit::StopWalk;
            }};
        });
        return "stopped=" + QByteArray::number(stopped.load())
            + " at most one visit per other worker after it=" + QByteArray::number(visitsAfterStop <= Threads - 1);
    });
    QCOMPARE(report, QByteArray("stopped=1 at most one visit per other worker after it=1"));
}

// Two workers short of descriptors at once: the first to ask takes the one
// token and runs alone; the other waits for the token, holding nothing,
// until the first has gone on and left its folder. Were both let through,
// one could take the descriptor the other needs and lose a folder.
void TestScanTree::oneStarvedWorkerAtATimeRunsAlone()
{
    TempDrive drive;
    drive.makeDir("a");
    std::atomic<bool> stop{false};
    scan::detail::OpenDirectory start;
    start.fd = sys::DirFd(open(drive.host().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    scan::detail::WorkQueue queue(4, stop, std::move(start), "T:");
    scan::detail::OpenDirectory second;
    second.fd = sys::DirFd(open(drive.host("a").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    queue.share("T:\\a", std::move(second));
    std::latch bothBusy(2);
    std::atomic<int> alone{0}, mostAlone{0}, ranAlone{0};
    const auto worker = [&] {
        scan::detail::QueuedDirectory mine;
        if (!queue.take(mine, false))
            return;
        bothBusy.arrive_and_wait();
        if (queue.waitToRunAlone()) {
            const int now = ++alone;
            mostAlone = std::max(mostAlone.load(), now);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            --alone;
            ++ranAlone;
            queue.goOnTogether();
        }
        while (queue.take(mine, true)) { }
    };
    std::thread other(worker);
    worker();
    other.join();
    QCOMPARE(QByteArray("most alone at once=" + QByteArray::number(mostAlone.load())
                        + " ran alone=" + QByteArray::number(ranAlone.load())),
             QByteArray("most alone at once=1 ran alone=2"));
}

// A chain of 60 folders, each with files, walked with only 32 open files
// allowed, so that the walk closes most ancestors and must open them again
// when it comes back. When the walk reaches the bottom, the tree is changed
// behind it: whatever happens, no folder may lose entries without being
// reported as unlisted.
void TestScanTree::closedAncestorsAreOpenedAgain_data()
{
    QTest::addColumn<QByteArrayList>("renames"); // from, to (relative to the drive), in turn
    QTest::addColumn<int>("mayBeUnlisted"); // the level that may be reported, or -1
    QTest::addColumn<int>("requests");

    for (const auto &[name, requests] : RequestPaths) {
        const int r = int(requests);
        QTest::newRow(name + ", nothing changes") << QByteArrayList{} << -1 << r;
        QTest::newRow(name + ", a closed ancestor renamed in its parent")
            << QByteArrayList{chainPath(10), chainPath(9) + "/renamed"} << -1 << r;
        QTest::newRow(name + ", a folder moved out from under its closed parent")
            << QByteArrayList{chainPath(30), "escaped"} << -1 << r;
        QTest::newRow(name + ", a folder moved out and its parent's path gone")
            << QByteArrayList{chainPath(30), "escaped", chainPath(29), chainPath(28) + "/gone"} << 29 << r;
    }
}

void TestScanTree::closedAncestorsAreOpenedAgain()
{
    QFETCH(QByteArrayList, renames);
    QFETCH(int, mayBeUnlisted);
    QFETCH(int, requests);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    const int Depth = 60;
    const int FilesPerLevel = 20;
    TempDrive drive;
    drive.makeDir("deep");
    for (int level = 1; level <= Depth; ++level) {
        drive.makeDir(chainPath(level));
        for (int file = 0; file < FilesPerLevel; ++file)
            drive.makeFile(chainPath(level) + "/f" + QByteArray::number(file));
    }
    const scan::WalkStart root = startOf(drive);
    const QByteArray report = runWithOpenFileLimit(32, [&] {
        QHash<int, int> files; // per level
        QSet<int> unlisted;
        ScanTree(root, options(sys::attr::Directory, 1, StatRequests(requests)), [&](int) {
            return scan::Visitor{[&](const QByteArray &dir, const sys::TSearchRec &entry) {
                                     if (entry.Name.startsWith('f'))
                                         ++files[levelOf(dir)];
                                     if (entry.Name == "f0" && levelOf(dir) == Depth) {
                                         for (qsizetype i = 0; i + 1 < renames.size(); i += 2)
                                             rename(drive.host(renames[i]).constData(),
                                                    drive.host(renames[i + 1]).constData());
                                     }
                                     return Visit::Continue;
                                 },
                                 [&](const QByteArray &dir) { unlisted.insert(levelOf(dir)); }};
        });
        QSet<int> incomplete;
        for (int level = 1; level <= Depth; ++level) {
            if (files.value(level) != FilesPerLevel)
                incomplete.insert(level);
        }
        return "incomplete=" + levelList(incomplete) + " unlisted=" + levelList(unlisted);
    });
    const QByteArray allowed = mayBeUnlisted < 0 ? QByteArray() : QByteArray::number(mayBeUnlisted);
    QVERIFY2(report == "incomplete= unlisted=" || report == "incomplete=" + allowed + " unlisted=" + allowed,
             report.constData());
}

void TestScanTree::parallelWalkSeesWhatOneThreadSees_data()
{
    QTest::addColumn<std::uint32_t>("mask");
    QTest::addColumn<QByteArray>("stopIn"); // a folder whose listing a visit ends, or empty
    QTest::addColumn<int>("atLeast"); // visits: the walk must not be empty
    QTest::addColumn<int>("requests");
    QTest::addColumn<QList<int>>("tree"); // fan-out, depth, files per folder
    QTest::addColumn<int>("spare"); // descriptors left to the parallel walks, or 0: no shortage

    const QList<int> bushy{3, 3, 7};
    // Folders with more names than one folder keeps asked for, one below the
    // other: their requests wait while the walk is below them, share the
    // worker's slots, and are asked for again as the walk comes back.
    const QList<int> crowdedChain{1, 7, 150};
    for (const auto &[name, requests] : RequestPaths) {
        const int r = int(requests);
        QTest::newRow(name + ", folders, dots and files")
            << std::uint32_t(sys::attr::Directory) << QByteArray() << 200 << r << bushy << 0;
        QTest::newRow(name + ", hidden and system entries too")
            << std::uint32_t(sys::attr::AnyFile) << QByteArray() << 200 << r << bushy << 0;
        QTest::newRow(name + ", files only: no folder is entered")
            << std::uint32_t(0) << QByteArray() << 1 << r << bushy << 0;
        QTest::newRow(name + ", one folder's listing ended by a visit")
            << std::uint32_t(sys::attr::Directory) << QByteArray("T:\\d1\\d2") << 200 << r << bushy << 0;
        QTest::newRow(name + ", a chain of crowded folders")
            << std::uint32_t(sys::attr::Directory) << QByteArray() << 1000 << r << crowdedChain << 0;
        QTest::newRow(name + ", a crowded folder's listing ended by a visit")
            << std::uint32_t(sys::attr::Directory) << QByteArray("T:\\d0\\d0") << 150 << r << crowdedChain << 0;
        // A folder's other names can wait aside while the worker reads the
        // next folders; when descriptors run out, it closes them too.
        QTest::newRow(name + ", a folder ended by a visit to one of its files")
            << std::uint32_t(sys::attr::Directory) << QByteArray("T:\\d1\\d2\\d0|f3") << 200 << r << bushy << 0;
        QTest::newRow(name + ", many small folders, few spare descriptors")
            << std::uint32_t(sys::attr::Directory) << QByteArray() << 1000 << r << QList<int>{6, 3, 5} << 12;
    }
}

void TestScanTree::parallelWalkSeesWhatOneThreadSees()
{
    QFETCH(std::uint32_t, mask);
    QFETCH(QByteArray, stopIn);
    QFETCH(int, atLeast);
    QFETCH(int, requests);
    QFETCH(QList<int>, tree);
    QFETCH(int, spare);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    TempDrive drive;
    makeBushyTree(drive, tree[0], tree[1], tree[2]);
    const auto decide = [&](const QByteArray &dir, const QByteArray &name) {
        return dir == stopIn || dir + '|' + name == stopIn ? Visit::StopThisDirectory : Visit::Continue;
    };
    // The one-thread walk with the plain calls, in its fixed order, counted the same way.
    Log oneThread;
    QMap<sys::FileTime, int> days;
    ScanTree(startOf(drive), options(mask, 1, StatRequests::Plain), [&](int) {
        return scan::Visitor{[&](const QByteArray &dir, const sys::TSearchRec &entry) {
            oneThread.append(visitLine(dir, entry));
            if (!(entry.Attr & sys::attr::Directory))
                ++days[entry.FindData.lastAccessTime / (sys::FileTime(864000000000))];
            return decide(dir, entry.Name);
        }};
    });
    QByteArray votes;
    for (auto day = days.cbegin(); day != days.cend(); ++day)
        votes += QByteArray::number(day.key()) + '=' + QByteArray::number(day.value()) + ' ';
    const QByteArray expected = sorted(oneThread).join('\n') + "\nvotes: " + votes;
    QVERIFY(oneThread.size() >= atLeast);

    QCOMPARE(survey(startOf(drive), options(mask, 1, StatRequests(requests)), decide), expected);
    const auto parallel = [&] { return survey(startOf(drive), options(mask, 4, StatRequests(requests)), decide); };
    QCOMPARE(spare > 0 ? runWithSpareDescriptors(spare, parallel) : parallel(), expected);
}

void TestScanTree::stopFromAnyWorkerEndsEveryWorker()
{
    TempDrive drive;
    makeBushyTree(drive, 4, 2, 30);
    drive.makeFile("d3/d1/stop-here");
    const int Threads = 4;
    std::atomic<bool> stopped{false};
    std::atomic<int> visits{0};
    std::atomic<int> visitsAfterStop{0};
    ScanTree(startOf(drive), options(sys::attr::Directory, Threads, StatRequests::Batched), [&](int) {
        return scan::Visitor{[&](const QByteArray &, const sys::TSearchRec &entry) {
            ++visits;
            if (stopped) {
                ++visitsAfterStop;
                // Gives the stopping worker time to hand its StopWalk to the
                // walk, so that a busy machine cannot make it look slow.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            if (entry.Name != "stop-here")
                return Visit::Continue;
            stopped = true;
            return Visit::StopWalk;
        }};
    });
    QVERIFY(stopped);
    // A worker checks before each entry, so it may be in the middle of one
    // visit when another stops the walk, but not begin a second.
    QVERIFY2(visitsAfterStop <= Threads - 1, QByteArray::number(visitsAfterStop.load()).constData());
    QVERIFY(visits < 4 * 31 + 16 * 33);
}

// A visit that ends the walk while the stats of the folder's other names are
// still in flight: the walk returns at once, visits nothing more, and leaves
// no descriptor open (no ring, no folder), so nothing the kernel still
// answers can reach the walk's memory after it returned.
void TestScanTree::stopWithRequestsInFlightLeavesNothingOpen_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("threads");
    for (const auto &[name, requests] : RequestPaths) {
        QTest::newRow(name + ", one thread") << int(requests) << 1;
        QTest::newRow(name + ", four workers") << int(requests) << 4;
    }
}

void TestScanTree::stopWithRequestsInFlightLeavesNothingOpen()
{
    QFETCH(int, requests);
    QFETCH(int, threads);
    if (refusedHere(StatRequests(requests)))
        QSKIP(RefusedMessage);
    TempDrive drive;
    for (const char *dir : {"a", "b"}) {
        drive.makeDir(dir);
        for (int file = 0; file < 300; ++file)
            drive.makeFile(dir + QByteArray("/f") + QByteArray::number(file));
    }
    const qsizetype openBefore = openDescriptors();
    std::atomic<bool> stopped{false};
    std::atomic<int> visitsAfterStop{0};
    ScanTree(startOf(drive), options(sys::attr::Directory, threads, StatRequests(requests)), [&](int) {
        return scan::Visitor{[&](const QByteArray &dir, const sys::TSearchRec &entry) {
            if (stopped) {
                ++visitsAfterStop;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            if (dir == "T:\\a" && entry.Name.startsWith('f')) {
                stopped = true;
                return Visit::StopWalk;
            }
            return Visit::Continue;
        }};
    });
    QVERIFY(stopped);
    QVERIFY2(visitsAfterStop <= threads - 1, QByteArray::number(visitsAfterStop.load()).constData());
    QCOMPARE(openDescriptors(), openBefore);
}

void TestScanTree::failureInAWorkerReachesTheCaller()
{
    TempDrive drive;
    makeBushyTree(drive, 3, 2, 5);
    bool thrown = false;
    try {
        ScanTree(startOf(drive), options(sys::attr::Directory, 3, StatRequests::Batched), [&](int) {
            return scan::Visitor{[&](const QByteArray &dir, const sys::TSearchRec &) -> Visit {
                if (dir == "T:\\d2\\d1")
                    throw std::runtime_error("visit failed");
                return Visit::Continue;
            }};
        });
    } catch (const std::runtime_error &) {
        thrown = true;
    }
    QVERIFY(thrown);
}

QTEST_GUILESS_MAIN(TestScanTree)
#include "tst_scantree.moc"
