// SPDX-License-Identifier: GPL-3.0-or-later
// The window's progress of a Verify survey: with the count of the last
// survey of the volume remembered, the bar shows the share of it and never
// goes back, and says its basis; with none, the bar is a busy indicator and
// the status bar shows the entries counted.
#include "survey/surveycontrol.h"
#include "survey/surveymemory.h"
#include "window/verifyrun.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QSemaphore>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

sys::Drive driveT()
{
    sys::Drive drive;
    drive.letter = 'T';
    drive.mountPoint = "/media/t";
    drive.fileSystem = "ext4";
    return drive;
}

// A survey that counts to `steps` entries (one step each time the watcher asks),
// going back once to show that the bar does not; released by `done`.
survey::SurveyFunction countingSurvey(const std::int64_t *steps, QSemaphore *done)
{
    return [steps, done](const survey::SurveyArgs &args) {
        std::int64_t entries = 0;
        while (!done->tryAcquire(1, 5)) {
            if (args.control->progressWanted()) {
                entries = entries < *steps ? entries + 100 : *steps - 300; // a dip once at the end
                args.control->postProgress("T:\\\\file", entries);
            }
        }
        survey::SurveyOutcome outcome;
        outcome.survey.entries = *steps;
        return outcome;
    };
}

// What Verify asks of a survey of drive T:'s root.
survey::SurveyArgs argsOnDriveT()
{
    survey::SurveyArgs args;
    args.drivePath = "T:\\\\";
    args.drives = {driveT()};
    return args;
}

} // namespace

class TestVerifyRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shareOfTheLastSurveyNeverGoingBack();
    void noShareWithoutALastSurvey();

private:
    std::unique_ptr<QTemporaryDir> m_state;
    QByteArray m_previous;
};

void TestVerifyRun::init()
{
    m_state = std::make_unique<QTemporaryDir>();
    m_previous = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", m_state->path().toLocal8Bit());
}

void TestVerifyRun::cleanup()
{
    qputenv("XDG_STATE_HOME", m_previous);
    m_state.reset();
}

void TestVerifyRun::shareOfTheLastSurveyNeverGoingBack()
{
    survey::rememberEntries(driveT(), 1000);
    const std::int64_t steps = 1000;
    QSemaphore done;
    QMainWindow window;
    window::VerifyRun run(&window, countingSurvey(&steps, &done));
    run.start(argsOnDriveT());
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("VerifyProgress"));
    auto *count = window.findChild<QLabel *>(QStringLiteral("VerifyCount"));
    QVERIFY(bar && count);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 900, 20000);
    int last = bar->value();
    for (int i = 0; i < 20; ++i) { // the dip comes: the bar stays
        QTest::qWait(30);
        QVERIFY(bar->value() >= last);
        last = bar->value();
    }
    QVERIFY(bar->value() < bar->maximum()); // never full while the walk runs
    QVERIFY(bar->toolTip().contains(QLatin1String("1000 entries the last survey of T:")));
    QVERIFY2(count->text().contains(QLatin1String(" entries")), qPrintable(count->text()));
    done.release();
    QTRY_VERIFY(!run.isRunning());
    QCOMPARE(survey::rememberedEntries(driveT()), std::uint64_t(1000));
}

void TestVerifyRun::noShareWithoutALastSurvey()
{
    const std::int64_t steps = 500;
    QSemaphore done;
    QMainWindow window;
    window::VerifyRun run(&window, countingSurvey(&steps, &done));
    run.start(argsOnDriveT());
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("VerifyProgress"));
    auto *count = window.findChild<QLabel *>(QStringLiteral("VerifyCount"));
    QTRY_VERIFY_WITH_TIMEOUT(count->text().startsWith(QLatin1String("500 entries")), 20000);
    QCOMPARE(bar->maximum(), 0); // a busy indicator: no share is known
    done.release();
    QTRY_VERIFY(!run.isRunning());
    QCOMPARE(survey::rememberedEntries(driveT()), std::uint64_t(500)); // the next run has a basis
}

QTEST_MAIN(TestVerifyRun)
#include "tst_verifyrun.moc"
