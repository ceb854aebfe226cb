// SPDX-License-Identifier: GPL-3.0-or-later
// Read or only written, end to end: an ext4 image whose files carry chosen
// access, modification and status-change stamps (set with debugfs on the
// unmounted image, since utimensat moves the status change to now), mounted
// in a mount namespace of the test's own and surveyed by the program. Needs
// root (to mount the image) and e2fsprogs and util-linux; skipped otherwise.
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QStringList SystemPaths{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                              QStringLiteral("/bin")};

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name, SystemPaths);
}

// Seconds since 1970 of a UTC date and time.
qint64 utc(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
}

struct Stamps {
    QByteArray path;
    qint64 access;
    qint64 modified;
    qint64 changed;
};

QByteArray debugfsCommands(const QList<Stamps> &files)
{
    QByteArray commands;
    for (const Stamps &file : files) {
        const auto set = [&](const char *field, qint64 value) {
            commands += "set_inode_field " + file.path + ' ' + field + " @" + QByteArray::number(value) + '\n';
            commands += "set_inode_field " + file.path + ' ' + field + "_extra 0\n";
        };
        set("atime", file.access);
        set("mtime", file.modified);
        set("ctime", file.changed);
    }
    return commands;
}

bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

} // namespace

class TestExt4Reads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyDayBesideReadDay();
};

void TestExt4Reads::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("mounting an ext4 image needs root");
    for (const char *name : {"mkfs.ext4", "debugfs", "unshare", "mount"}) {
        if (tool(QLatin1String(name)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (e2fsprogs, util-linux)").arg(QLatin1String(name))));
    }
}

// Six files copied on 17 December (access = modification = status change),
// four read at night on 20 November long after they were written, and one
// read then too but renamed since (its status change is later): the copy day
// wins, with the doubt naming the read day and its four votes.
void TestExt4Reads::copyDayBesideReadDay()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString image = dir.filePath(QStringLiteral("volume.img"));
    const QString mountPoint = dir.filePath(QStringLiteral("mnt"));
    QList<Stamps> files;
    QVERIFY(QDir().mkpath(source + QStringLiteral("/copied")) && QDir().mkpath(source + QStringLiteral("/read")));
    QVERIFY(QDir().mkpath(mountPoint));
    const auto add = [&](const QByteArray &path, qint64 access, qint64 modified, qint64 changed) {
        QFile file(source + u'/' + QString::fromLatin1(path));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("content\n") == 8);
        files.append({'/' + path, access, modified, changed});
    };
    for (int i = 0; i < 6; ++i) {
        const qint64 copied = utc(12, 17, 9, 10 + i);
        add("copied/photo" + QByteArray::number(i), copied, copied, copied);
    }
    for (int i = 0; i < 4; ++i)
        add("read/report" + QByteArray::number(i), utc(11, 20, 2, 20 + 5 * i), utc(6, 1, 8, 0), utc(6, 1, 8, 0));
    add("read/renamed", utc(11, 20, 2, 40), utc(6, 1, 8, 0), utc(12, 1, 8, 0));

    QFile image8M(image);
    QVERIFY(image8M.open(QIODevice::WriteOnly) && image8M.resize(8 * 1024 * 1024));
    image8M.close();
    QVERIFY(run(tool(QStringLiteral("mkfs.ext4")),
                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-d"), source, image}));
    QFile commands(dir.filePath(QStringLiteral("stamps.debugfs")));
    QVERIFY(commands.open(QIODevice::WriteOnly) && commands.write(debugfsCommands(files)) > 0);
    commands.close();
    QVERIFY(
        run(tool(QStringLiteral("debugfs")), {QStringLiteral("-w"), QStringLiteral("-f"), commands.fileName(), image}));

    // Mounted read-only in a namespace of its own: nothing else on the machine sees it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Paris"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_GB.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    environment.remove(QStringLiteral("DISPLAY"));
    QProcess folvik;
    folvik.setProcessEnvironment(environment);
    folvik.start(tool(QStringLiteral("unshare")),
                 {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                  QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("mount -o loop,ro \"$1\" \"$2\" && exec \"$3\" --verify --json \"$2\""),
                  QStringLiteral("sh"), image, mountPoint, QStringLiteral(FOLVIK_BINARY)});
    QVERIFY(folvik.waitForFinished(60000));
    const QByteArray output = folvik.readAllStandardOutput();
    QVERIFY2(folvik.exitCode() == 0, folvik.readAllStandardError().constData());
    const QJsonObject json = QJsonDocument::fromJson(output).object();

    QCOMPARE(json[u"dateText"].toString(), u"17/12/2026");
    QCOMPARE(json[u"votes"].toInteger(), 6);
    QCOMPARE(json[u"readVotes"].toInteger(), 0);
    QCOMPARE(json[u"accessTimes"].toString(), u"recorded");
    QCOMPARE(json[u"doubtList"][0][u"code"].toString(), u"winnerOnlyWritten");
    QVERIFY2(json[u"doubts"][0].toString().contains(QLatin1String("Friday 20/11/2026, with 4 votes")),
             output.constData());
    const QJsonObject readHead = json[u"readTopDates"][0].toObject();
    QCOMPARE(readHead[u"dateText"].toString(), u"20/11/2026");
    QCOMPARE(readHead[u"votes"].toInteger(), 4);
    const QJsonObject readDay = json[u"topDates"][1].toObject();
    QCOMPARE(readDay[u"votes"].toInteger(), 5);
    QCOMPARE(readDay[u"readVotes"].toInteger(), 4);
    // 02:20 to 02:40 UTC: the quarter hours from 03:15 to 03:45 in Paris.
    QCOMPARE(readDay[u"span"][u"from"].toString(), u"03:15");
    QCOMPARE(readDay[u"span"][u"to"].toString(), u"03:45");
    QCOMPARE(json[u"span"][u"from"].toString(), u"10:00"); // the copy: 09:10 to 09:15 UTC
    QCOMPARE(json[u"span"][u"to"].toString(), u"10:30");
}

QTEST_GUILESS_MAIN(TestExt4Reads)
#include "tst_ext4reads.moc"
