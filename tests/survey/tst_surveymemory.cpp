// SPDX-License-Identifier: GPL-3.0-or-later
// The basis of a survey's progress share: the entry count of the last
// finished survey of the same volume, remembered in the user's state folder.
// A volume never surveyed has no estimate, so no share is shown for it.
#include "survey/surveymemory.h"
#include "survey/surveyrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

sys::Drive driveAt(char letter, const QByteArray &mountPoint)
{
    sys::Drive drive;
    drive.letter = letter;
    drive.mountPoint = mountPoint;
    drive.fileSystem = "ext4";
    return drive;
}

// Runs a survey of T: that "counts" `entries` and ends as `end`; the estimate the run had.
std::optional<std::uint64_t> runCounting(std::int64_t entries, survey::SurveyEnd end)
{
    survey::SurveyRunOptions options;
    options.survey = [entries, end](const survey::SurveyArgs &) {
        survey::SurveyOutcome outcome;
        outcome.end = end;
        outcome.survey.entries = entries;
        return outcome;
    };
    survey::SurveyArgs args;
    args.drivePath = "T:\\";
    args.drives = {driveAt('T', "/media/t")};
    survey::SurveyRun run(args, options);
    if (!run.waitForEnd(10s))
        return std::nullopt;
    return run.estimate();
}

} // namespace

class TestSurveyMemory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachVolumeKeepsItsLastCount();
    void aRunTakesTheLastFinishedSurveyAsItsBasis();
    void aFileThatIsNotOneIsIgnored();

private:
    std::unique_ptr<QTemporaryDir> m_state;
    QByteArray m_previous;
};

void TestSurveyMemory::init()
{
    m_state = std::make_unique<QTemporaryDir>();
    m_previous = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", m_state->path().toLocal8Bit());
}

void TestSurveyMemory::cleanup()
{
    qputenv("XDG_STATE_HOME", m_previous);
    m_state.reset();
}

void TestSurveyMemory::eachVolumeKeepsItsLastCount()
{
    const sys::Drive c = driveAt('C', "/");
    const sys::Drive e = driveAt('E', "/media/usb");
    QVERIFY(!survey::rememberedEntries(c));
    survey::rememberEntries(c, 100);
    survey::rememberEntries(e, 7);
    survey::rememberEntries(c, 120);
    QCOMPARE(survey::rememberedEntries(c), std::uint64_t(120));
    QCOMPARE(survey::rememberedEntries(e), std::uint64_t(7));
    // Another letter, or another volume at the same place, is another volume.
    QVERIFY(!survey::rememberedEntries(driveAt('D', "/")));
    sys::Drive reformatted = e;
    reformatted.fileSystem = "vfat";
    QVERIFY(!survey::rememberedEntries(reformatted));
    QVERIFY(survey::surveyMemoryPath().startsWith(m_state->path().toLocal8Bit()));

    for (int i = 0; i < survey::MaxRememberedVolumes + 5; ++i)
        survey::rememberEntries(driveAt('F', "/mnt/" + QByteArray::number(i)), i + 1);
    QVERIFY(!survey::rememberedEntries(c)); // the oldest are forgotten
    QCOMPARE(survey::rememberedEntries(driveAt('F', "/mnt/3")), std::nullopt);
    QCOMPARE(survey::rememberedEntries(driveAt('F', "/mnt/68")), std::uint64_t(69));
}

void TestSurveyMemory::aRunTakesTheLastFinishedSurveyAsItsBasis()
{
    QCOMPARE(runCounting(1234, survey::SurveyEnd::Finished), std::nullopt); // never surveyed: no share
    QCOMPARE(runCounting(99, survey::SurveyEnd::Stopped), std::uint64_t(1234)); // a stopped run is not remembered
    QCOMPARE(runCounting(1300, survey::SurveyEnd::Finished), std::uint64_t(1234));
    QCOMPARE(survey::rememberedEntries(driveAt('T', "/media/t")), std::uint64_t(1300));
}

void TestSurveyMemory::aFileThatIsNotOneIsIgnored()
{
    const QByteArray path = survey::surveyMemoryPath();
    QVERIFY(QDir().mkpath(QFileInfo(QString::fromLocal8Bit(path)).absolutePath()));
    QFile file(QString::fromLocal8Bit(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("garbage\nC\text4\tLw==\tnot-a-number\n\t\t\t\n");
    file.close();
    QVERIFY(!survey::rememberedEntries(driveAt('C', "/")));
    survey::rememberEntries(driveAt('C', "/"), 5);
    QCOMPARE(survey::rememberedEntries(driveAt('C', "/")), std::uint64_t(5));
}

QTEST_GUILESS_MAIN(TestSurveyMemory)
#include "tst_surveymemory.moc"
