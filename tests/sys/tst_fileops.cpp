// Deleting and renaming: exactly the named entry, never over another file.
#include "support/tempdrive.h"
#include "sys/fileops.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using sys::FileOpResult;
using testsupport::TempDrive;

using testsupport::contentOf;
using testsupport::exists;

class TestFileOps : public QObject
{
    Q_OBJECT

private slots:
    void renameOntoTakenNameKeepsBothFiles();
    void renameOntoDanglingLinkKeepsIt();
    void renameAndDeleteNameThatIsNotUtf8();
    void deletingLinkKeepsTarget();
    void directoriesAreNeverDeletedOrRenamed();
    void missingFileFails();
};

void TestFileOps::renameOntoTakenNameKeepsBothFiles()
{
    TempDrive drive;
    drive.makeFile("a.txt", "first");
    drive.makeFile("b.txt", "second");
    QCOMPARE(sys::renameFile(drive.path("a.txt"), drive.path("b.txt")), FileOpResult::Failed);
    QCOMPARE(contentOf(drive.host("a.txt")), QByteArray("first"));
    QCOMPARE(contentOf(drive.host("b.txt")), QByteArray("second"));
    QCOMPARE(sys::renameFile(drive.path("a.txt"), drive.path("c.txt")), FileOpResult::Done);
    QCOMPARE(contentOf(drive.host("c.txt")), QByteArray("first"));
    QVERIFY(!exists(drive.host("a.txt")));
}

void TestFileOps::renameOntoDanglingLinkKeepsIt()
{
    TempDrive drive;
    drive.makeFile("a.txt", "first");
    drive.makeLink("link", "nowhere");
    QCOMPARE(sys::renameFile(drive.path("a.txt"), drive.path("link")), FileOpResult::Failed);
    QVERIFY(!exists(drive.host("nowhere")));
    QCOMPARE(contentOf(drive.host("a.txt")), QByteArray("first"));
}

void TestFileOps::renameAndDeleteNameThatIsNotUtf8()
{
    TempDrive drive;
    drive.makeFile("\xe9t\xe9.txt", "latin-1 name");
    QCOMPARE(sys::renameFile(drive.path("\xe9t\xe9.txt"), drive.path("\xff.txt")), FileOpResult::Done);
    QCOMPARE(contentOf(drive.host("\xff.txt")), QByteArray("latin-1 name"));
    QCOMPARE(sys::removeFile(drive.path("\xff.txt")), FileOpResult::Done);
    QVERIFY(!exists(drive.host("\xff.txt")));
}

void TestFileOps::deletingLinkKeepsTarget()
{
    TempDrive drive;
    drive.makeFile("target", "kept");
    drive.makeLink("link", "target");
    QCOMPARE(sys::removeFile(drive.path("link")), FileOpResult::Done);
    QVERIFY(!exists(drive.host("link")));
    QCOMPARE(contentOf(drive.host("target")), QByteArray("kept"));
}

void TestFileOps::directoriesAreNeverDeletedOrRenamed()
{
    TempDrive drive;
    drive.makeDir("dir");
    QCOMPARE(sys::removeFile(drive.path("dir")), FileOpResult::Failed);
    QCOMPARE(sys::renameFile(drive.path("dir"), drive.path("other")), FileOpResult::Failed);
    QVERIFY(exists(drive.host("dir")));
}

void TestFileOps::missingFileFails()
{
    TempDrive drive;
    QCOMPARE(sys::removeFile(drive.path("missing")), FileOpResult::Failed);
    QCOMPARE(sys::renameFile(drive.path("missing"), drive.path("new")), FileOpResult::Failed);
    QCOMPARE(sys::removeFile(QByteArray()), FileOpResult::Failed);
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
