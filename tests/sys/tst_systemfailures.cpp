// SPDX-License-Identifier: GPL-3.0-or-later
// What the system answers, as the one failure value: an entry looked up by
// its host path, and a folder opened for a walk, with what the walk makes of
// the failure (passed over as gone, room to be made, or left unread); and
// what a thread or a child sends on of what was thrown at it (failureOf).
#include "sys/dirreader.h"
#include "sys/errors.h"
#include "sys/findfile.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <new>
#include <system_error>
#include <vector>

using sys::Operation;
namespace win32 = sys::win32;

namespace {

// What a walk makes of an opening.
enum class Walk { Opened, PassedOver, MakesRoom, LeavesUnread };

// docs/a.txt, and a link to docs.
void buildFixture(const QTemporaryDir &dir)
{
    // The system calls below take bytes, so the path is encoded once, as Qt encodes file names for
    // the host.
    const QByteArray base = QFile::encodeName(dir.path());
    // The folder comes first because open() with O_CREAT makes the file but not the folder it lies
    // in. A failed QVERIFY marks the test as failed but returns only from this helper.
    QVERIFY(mkdir((base + "/docs").constData(), 0755) == 0);
    const int fd = open((base + "/docs/a.txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    close(fd);
    // The target is relative to the folder that holds the link, so it leads to docs wherever the
    // temporary folder lies.
    QVERIFY(symlink("docs", (base + "/link").constData()) == 0);
}

// Holds every descriptor the process may still open, under a lowered limit,
// until it goes.
class NoDescriptorLeft
{
public:
    // Standard input has to be open, as its descriptor is the one that is copied. From here until
    // the object goes, anything that needs a new descriptor fails, in this test and in Qt alike.
    NoDescriptorLeft()
    {
        getrlimit(RLIMIT_NOFILE, &m_limit);
        struct rlimit lowered = m_limit;
        // Only the soft limit is lowered: it bounds the loop below to at most 256 copies where the
        // normal limit may be far higher, and a process may raise it again up to the hard limit
        // without privilege.
        lowered.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &lowered);
        // Each dup takes the lowest free number, so the loop fills the gaps too and ends with the
        // first -1.
        for (int fd = dup(STDIN_FILENO); fd >= 0; fd = dup(STDIN_FILENO))
            m_held.push_back(fd);
    }
    ~NoDescriptorLeft()
    {
        for (const int fd : m_held)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &m_limit);
    }
    // A copy would close the same descriptors a second time, by then perhaps in use for something
    // else.
    NoDescriptorLeft(const NoDescriptorLeft &) = delete;
    NoDescriptorLeft &operator=(const NoDescriptorLeft &) = delete;

private:
    // The limits as they were, soft and hard, for the destructor to put back.
    struct rlimit m_limit = {};
    std::vector<int> m_held;
};

} // namespace

// These types are columns of the tests below. The macro has to stand at global scope, hence after
// the unnamed namespace that declares Walk.
Q_DECLARE_METATYPE(Walk)
Q_DECLARE_METATYPE(sys::Failure)
Q_DECLARE_METATYPE(std::exception_ptr)

class TestSystemFailures : public QObject
{
    Q_OBJECT

private slots:
    void entryLookedUp_data();
    void entryLookedUp();
    void folderOpenedForAWalk_data();
    void folderOpenedForAWalk();
    void failureOfWhatWasThrown_data();
    void failureOfWhatWasThrown();
};

void TestSystemFailures::entryLookedUp_data()
{
    QTest::addColumn<QByteArray>("path"); // inside the fixture
    QTest::addColumn<int>("code"); // 0: found
    QTest::addColumn<int>("hostError");

    QTest::newRow("an entry that is there") << QByteArray("docs/a.txt") << 0 << 0;
    QTest::newRow("a link, itself") << QByteArray("link") << 0 << 0;
    QTest::newRow("a missing entry") << QByteArray("docs/none") << win32::FileNotFound << ENOENT;
    // The same code as for a missing entry: both come from ENOENT, which does not tell which part
    // of the path is missing.
    QTest::newRow("a missing folder on the way") << QByteArray("none/a.txt") << win32::FileNotFound << ENOENT;
    QTest::newRow("a name under a file") << QByteArray("docs/a.txt/x") << win32::PathNotFound << ENOTDIR;
    // 300 bytes are more than the 255 that the usual Linux file systems allow for one name.
    QTest::newRow("a name too long") << QByteArray("docs/") + QByteArray(300, 'n') << win32::FilenameTooLong
                                     << ENAMETOOLONG;
}

// The look-up's failure is the value, with the operation and the host path;
// the command line words it from the errno it keeps.
void TestSystemFailures::entryLookedUp()
{
    QFETCH(QByteArray, path);
    QFETCH(int, code);
    QFETCH(int, hostError);
    QTemporaryDir dir;
    buildFixture(dir);
    const QByteArray host = QFile::encodeName(dir.path()) + '/' + path;

    const sys::EntryLookup found = sys::lookUpEntry(host);
    if (code == 0) {
        QVERIFY(!found.failure);
        // Shows that the stamps were really filled in, as the absence of a failure alone would
        // not.
        QVERIFY(found.stamps.lastWriteTime != 0);
        return;
    }
    QVERIFY(found.failure);
    // The first of the two paths, the one shown to users, is empty because the look-up was given a
    // host path only. The outer parentheses keep the commas of the braces from splitting the
    // macro's arguments.
    QCOMPARE(*found.failure, (sys::Failure{code, Operation::ReadDates, {{}, host}, {}, hostError}));
}

void TestSystemFailures::folderOpenedForAWalk_data()
{
    QTest::addColumn<QByteArray>("name"); // in the fixture's root
    QTest::addColumn<bool>("noDescriptorLeft");
    QTest::addColumn<int>("code"); // 0: opened
    QTest::addColumn<Walk>("walk");

    QTest::newRow("a folder") << QByteArray("docs") << false << 0 << Walk::Opened;
    QTest::newRow("a missing name") << QByteArray("none") << false << win32::FileNotFound << Walk::PassedOver;
    QTest::newRow("a file where the folder was")
        << QByteArray("docs/a.txt") << false << win32::PathNotFound << Walk::PassedOver;
    // The link leads to docs, a folder that would open, and is refused all the same: a walk that
    // followed it could leave its tree or go round in circles.
    QTest::newRow("a link where the folder was")
        << QByteArray("link") << false << win32::PathNotFound << Walk::PassedOver;
    QTest::newRow("a name too long") << QByteArray(300, 'n') << false << win32::FilenameTooLong << Walk::LeavesUnread;
    // The same name as in the first row, so the missing descriptor is the only cause of the
    // failure.
    QTest::newRow("no descriptor left") << QByteArray("docs") << true << win32::TooManyOpenFiles << Walk::MakesRoom;
}

void TestSystemFailures::folderOpenedForAWalk()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, noDescriptorLeft);
    QFETCH(int, code);
    QFETCH(Walk, walk);
    QTemporaryDir dir;
    buildFixture(dir);
    // Opened before the descriptors run out, since it needs one itself and the test is about the
    // second opening.
    const sys::OpenedDir root = sys::openHostDirectory(QFile::encodeName(dir.path()));
    QVERIFY(root.fd.isOpen() && !root.failure);

    // Empty in most rows; emplace starts the shortage only where the row asks for it.
    std::optional<NoDescriptorLeft> exhausted;
    if (noDescriptorLeft)
        exhausted.emplace();
    const sys::OpenedDir opened = sys::openDirectoryAt(root.fd.get(), name.constData());
    // Ends the shortage right after the one call under test, so that the checks and their output
    // have descriptors again.
    exhausted.reset();

    // With the next check: an opening gives either a descriptor or a failure, not both and not
    // neither.
    QCOMPARE(opened.fd.isOpen(), code == 0);
    QCOMPARE(opened.failure.has_value(), code != 0);
    if (!opened.failure)
        return;
    QCOMPARE(opened.failure->code, code);
    QCOMPARE(opened.failure->operation, Operation::OpenFolder);
    QCOMPARE(sys::win32ErrorFromErrno(opened.failure->hostError), code); // the errno it came from
    // Names the outcome from the two questions asked of a failure. A failure that is neither gone
    // nor a lack of descriptors, such as the name too long, leaves the folder unread.
    const Walk made = sys::isGone(*opened.failure) ? Walk::PassedOver
        : sys::isOutOfDescriptors(*opened.failure) ? Walk::MakesRoom
                                                   : Walk::LeavesUnread;
    QCOMPARE(made, walk);
}

void TestSystemFailures::failureOfWhatWasThrown_data()
{
    QTest::addColumn<std::exception_ptr>("thrown");
    QTest::addColumn<sys::Failure>("failure");

    const sys::Failure denied = sys::failureFromErrno(EACCES, Operation::Delete, {"C:\\a.txt", "/home/ann/a.txt"});
    QTest::newRow("the platform's failure, as it is") << std::make_exception_ptr(sys::PlatformError(denied)) << denied;
    // bad_alloc carries no errno, so hostError stays 0; the row below has the same code but keeps
    // EAGAIN.
    QTest::newRow("no memory") << std::make_exception_ptr(std::bad_alloc())
                               << sys::Failure{win32::NotEnoughMemory, Operation::Unspecified, {}, {}, 0};
    QTest::newRow("a thread the system refused, by its errno")
        << std::make_exception_ptr(std::system_error(EAGAIN, std::generic_category()))
        << sys::Failure{win32::NotEnoughMemory, Operation::Unspecified, {}, {}, EAGAIN};
    // The number inside belongs to the category of futures. Read as an errno it would name some
    // unrelated error, so the result is the default Failure.
    QTest::newRow("an error of another category is no errno")
        << std::make_exception_ptr(std::system_error(std::make_error_code(std::future_errc::no_state)))
        << sys::Failure{};
    // An int is caught by no handler for std::exception, so failureOf also has to cope with a
    // value of any type.
    QTest::newRow("a value that is no exception class") << std::make_exception_ptr(42) << sys::Failure{};
}

void TestSystemFailures::failureOfWhatWasThrown()
{
    QFETCH(std::exception_ptr, thrown);
    QFETCH(sys::Failure, failure);
    QVERIFY(sys::failureOf(thrown) == failure);
}

QTEST_GUILESS_MAIN(TestSystemFailures)
#include "tst_systemfailures.moc"
