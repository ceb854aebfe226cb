// SPDX-License-Identifier: GPL-3.0-or-later
// Drive paths as text: one table of joins and splits.
#include "sys/drivepath.h"

#include <QTest>

// Checks the functions that treat drive paths purely as text: splitting, joining, recognising
// drives and roots, and trimming a separator. Qt Test runs each test once per row of the function
// with the same name plus _data, and the test fetches its columns by name. A column's name and
// type must therefore match in both places. Paths are byte strings throughout, so a name need not
// be valid UTF-8.
class TestDrivePath : public QObject
{
    Q_OBJECT

private slots:
    void splitting_data();
    void splitting();
    void joining_data();
    void joining();
    void drives_data();
    void drives();
    void trimming_data();
    void trimming();
};

void TestDrivePath::splitting_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("extension");

    // The parameters turn the literals into QByteArray. Streamed directly, a literal would be
    // stored as a QString and not match the column's type.
    const auto row = [](const char *meaning, const QByteArray &path, const QByteArray &name,
                        const QByteArray &directory, const QByteArray &extension) {
        QTest::newRow(meaning) << path << name << directory << extension;
    };
    row("file with extension", "C:\\a\\b.txt", "b.txt", "C:\\a\\", ".txt");
    // The last dot of the path stands before the last backslash, so it belongs to the folder "a.d"
    // and the name "b" has no extension.
    row("dot in a directory name", "C:\\a.d\\b", "b", "C:\\a.d\\", "");
    row("two dots", "C:\\x.tar.gz", "x.tar.gz", "C:\\", ".gz");
    row("after a drive colon", "C:x.txt", "x.txt", "C:", ".txt");
    row("lower-case drive colon", "d:x", "x", "d:", "");
    // Only a colon right after a single leading letter ends a drive. This one comes later, so it
    // stays in the name.
    row("colon inside a name is a character", "C:\\a:b.txt", "a:b.txt", "C:\\", ".txt");
    row("a letter and colon at the start is a drive", "a:b.txt", "b.txt", "a:", ".txt");
    row("colon later in a bare name is a character", "ab:c", "ab:c", "", "");
    row("colon after a digit is no drive", "1:b", "1:b", "", "");
    row("name is only an extension", "C:\\.profile", ".profile", "C:\\", ".profile");
    row("trailing separator", "C:\\a\\", "", "C:\\a\\", "");
    // Each hex escape is followed by a character that is no hex digit, which ends it there and
    // keeps the next character separate.
    row("bytes that are not UTF-8", "C:\\\xe9\\\xff.t\xe9", "\xff.t\xe9", "C:\\\xe9\\", ".t\xe9");
    row("empty", "", "", "", "");
}

void TestDrivePath::splitting()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, extension);
    QCOMPARE(sys::extractFileName(path), name);
    QCOMPARE(sys::extractFilePath(path), directory);
    QCOMPARE(sys::extractFileExt(path), extension);
    // The directory keeps its separator or colon, so the two parts add up to the whole path: "C:"
    // and "x.txt" give "C:x.txt".
    QCOMPARE(sys::extractFilePath(path) + sys::extractFileName(path), path);
}

void TestDrivePath::joining_data()
{
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("child");
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("withoutSeparator");

    const auto row = [](const char *meaning, const QByteArray &directory, const QByteArray &name,
                        const QByteArray &child, const QByteArray &root, const QByteArray &withoutSeparator) {
        QTest::newRow(meaning) << directory << name << child << root << withoutSeparator;
    };
    // A root keeps its separator, since "C:" alone means something else in front of a name, and
    // joining must not add a second one.
    row("drive root", "C:\\", "x", "C:\\x", "C:\\", "C:\\");
    row("folder without separator", "C:\\a", "x", "C:\\a\\x", "C:\\", "C:\\a");
    row("folder with separator", "C:\\a\\", "*.*", "C:\\a\\*.*", "C:\\", "C:\\a");
    row("name with a colon", "D:\\w", "a:b", "D:\\w\\a:b", "D:\\", "D:\\w");
}

void TestDrivePath::joining()
{
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, child);
    QFETCH(QByteArray, root);
    QFETCH(QByteArray, withoutSeparator);
    QCOMPARE(sys::childPath(directory, name), child);
    QCOMPARE(sys::driveRoot(directory), root);
    QCOMPARE(sys::withoutTrailingSeparator(directory), withoutSeparator);
    // Splitting undoes joining, even for "D:\w\a:b", where the name holds a colon.
    QCOMPARE(sys::extractFileName(child), name);
}

void TestDrivePath::drives_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("startsWithDrive");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<bool>("root");

    const auto row = [](const char *meaning, const QByteArray &path, bool drive, bool absolute, bool root) {
        // The three answers nest: a root row is also absolute, and an absolute row also starts
        // with a drive.
        QTest::newRow(meaning) << path << drive << absolute << root;
    };
    row("a drive alone", "E:", true, true, true);
    row("a drive's root", "E:\\", true, true, true);
    row("a lower-case drive", "e:\\", true, true, true);
    row("a folder", "E:\\a", true, true, false);
    row("a forward slash after the drive", "E:/a", true, true, false);
    row("relative to the drive's own folder", "E:a", true, false, false);
    // The root test is exact: one separator after the colon or none, but not two.
    row("a root with a second separator", "E:\\\\", true, true, false);
    row("a digit is no drive", "1:\\", false, false, false);
    row("a colon first is no drive", ":\\", false, false, false);
    row("a letter alone", "E", false, false, false);
    row("a host path", "/media/e", false, false, false);
    row("empty", "", false, false, false);
}

void TestDrivePath::drives()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, startsWithDrive);
    QFETCH(bool, absolute);
    QFETCH(bool, root);
    QCOMPARE(sys::startsWithDrive(path), startsWithDrive);
    QCOMPARE(sys::isAbsoluteDrivePath(path), absolute);
    QCOMPARE(sys::isDriveRootPath(path), root);
    // The guard keeps path[0] away from the empty row. The root is expected in upper case, so
    // "e:\" gives "E:\".
    if (startsWithDrive)
        QCOMPARE(sys::rootOfDrive(path[0]), path.left(1).toUpper() + ":\\");
}

void TestDrivePath::trimming_data()
{
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("rootKept"); // as the lists show it
    QTest::addColumn<QByteArray>("rootDropped"); // as a walk names it

    QTest::newRow("a drive's root") << QByteArray("C:\\") << QByteArray("C:\\") << QByteArray("C:");
    QTest::newRow("a drive alone") << QByteArray("C:") << QByteArray("C:") << QByteArray("C:");
    QTest::newRow("a folder with its separator") << QByteArray("C:\\a\\") << QByteArray("C:\\a") << QByteArray("C:\\a");
    QTest::newRow("a folder without") << QByteArray("C:\\a") << QByteArray("C:\\a") << QByteArray("C:\\a");
    QTest::newRow("only one separator goes")
        << QByteArray("C:\\a\\\\") << QByteArray("C:\\a\\") << QByteArray("C:\\a\\");
}

void TestDrivePath::trimming()
{
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, rootKept);
    QFETCH(QByteArray, rootDropped);
    QCOMPARE(sys::withoutTrailingSeparator(directory), rootKept);
    // The two modes part only at a drive's root, where "C:\" stays whole by default and becomes
    // "C:" with Drop.
    QCOMPARE(sys::withoutTrailingSeparator(directory, sys::RootSeparator::Drop), rootDropped);
}

QTEST_GUILESS_MAIN(TestDrivePath)
#include "tst_drivepath.moc"
