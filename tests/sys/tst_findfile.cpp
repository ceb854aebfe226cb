// File search: the attribute mask rule, the attributes of real entries, and
// what a search returns for "." and "..", odd names and unreadable folders.
#include "support/tempdrive.h"
#include "sys/findfile.h"

#include <QTest>

#include <sys/stat.h>

using namespace sys::attr;
using testsupport::TempDrive;

namespace {

// Every entry a search of `directory` with `mask` returns, name -> attributes.
QMap<QByteArray, std::uint32_t> listing(const QByteArray &directory, std::uint32_t mask)
{
    QMap<QByteArray, std::uint32_t> entries;
    sys::FileSearch search;
    sys::TSearchRec rec;
    for (bool found = search.findFirst(directory + "\\*.*", mask, rec); found; found = search.findNext(rec))
        entries.insert(rec.Name, rec.Attr);
    return entries;
}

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

    const auto all = listing(drive.path().chopped(1), AnyFile);
    QCOMPARE(all.value("dir"), Directory);
    QCOMPARE(all.value("file.txt"), Archive);
    QCOMPARE(all.value(".hidden"), Hidden | Archive);
    QCOMPARE(all.value("readonly"), ReadOnly | Archive);
    QCOMPARE(all.value("fifo"), SysFile);
    QCOMPARE(all.value("link") & ~ReadOnly, ReparsePoint);
    QCOMPARE(all.value("dangling") & ~ReadOnly, ReparsePoint);
    QCOMPARE(all.value("dirlink") & ~ReadOnly, ReparsePoint | Directory);
    QCOMPARE(all.value("\xff\xfe odd"), Archive);
    QVERIFY2(!all.contains("back\\slash"), "a name with a backslash cannot be named in a drive path");

    // The 0x18 mask of a drive survey: hidden and system entries stay out.
    const auto visible = listing(drive.path().chopped(1), Directory | VolumeId);
    QVERIFY(visible.contains("dir") && visible.contains("file.txt") && visible.contains("\xff\xfe odd"));
    QVERIFY(!visible.contains(".hidden") && !visible.contains("fifo"));
}

void TestFindFile::dotsOnlyWithDirectoryBitAndNeverAtRoot()
{
    TempDrive drive;
    drive.makeDir("empty");
    const auto inside = listing(drive.path("empty"), Directory);
    QCOMPARE(inside.keys(), (QList<QByteArray>{".", ".."}));
    QVERIFY(listing(drive.path("empty"), 0).isEmpty());
    QVERIFY2(!listing(drive.path().chopped(1), Directory).contains("."), "a drive's root has no dot entries");
}

void TestFindFile::unreadableOrMissingDirectoryListsNothing()
{
    TempDrive drive;
    drive.makeDir("locked");
    drive.makeFile("locked/inside");
    chmod(drive.host("locked").constData(), 0);
    const QByteArray locked = drive.path("locked");
    QVERIFY(testsupport::runUnprivileged([&] { return listing(locked, AnyFile).isEmpty(); }));
    chmod(drive.host("locked").constData(), 0755);
    QVERIFY(listing(drive.path("missing"), AnyFile).isEmpty());
    QVERIFY(listing("Q:\\nowhere", AnyFile).isEmpty());
}

void TestFindFile::exactLookupNeverFollowsLinks()
{
    TempDrive drive;
    drive.makeDir("dir");
    drive.makeLink("dirlink", "dir");
    sys::TSearchRec rec;
    QVERIFY(sys::findEntry(drive.path("dirlink"), rec));
    QVERIFY(rec.Attr & ReparsePoint);
    QCOMPARE(rec.Name, QByteArray("dirlink"));
    QVERIFY(!sys::findEntry(drive.path("missing"), rec));
    QVERIFY(!sys::findEntry(QByteArray(), rec));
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
