// SPDX-License-Identifier: GPL-3.0-or-later
// A survey run on its own thread: its result or failure, Stop, and a run
// left behind while its walk is stuck, which must neither hold up the
// watcher nor call it afterwards.
#include "survey/surveyrun.h"
#include "sys/errors.h"
#include "sys/errortext.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <future>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// A survey that holds its thread until released, as one on a volume that
// stopped answering.
class StuckSurvey
{
public:
    survey::SurveyFunction function()
    {
        return [this](const survey::SurveyArgs &) {
            m_reached.set_value();
            m_released.get_future().wait();
            return survey::SurveyOutcome{};
        };
    }
    void waitUntilReached() { m_reached.get_future().wait(); }
    void release() { m_released.set_value(); }

private:
    std::promise<void> m_reached;
    std::promise<void> m_released;
};

survey::SurveyResult resultOf(survey::SurveyFunction survey)
{
    survey::SurveyRunOptions options;
    options.survey = std::move(survey);
    survey::SurveyRun run(survey::SurveyArgs{}, options);
    if (!run.waitForEnd(10s))
        return survey::SurveyFailure{sys::Failure{-1, sys::Operation::Unspecified, {}, {}, 0}}; // "did not end"
    return run.result();
}

} // namespace

class TestSurveyRun : public QObject
{
    Q_OBJECT

private slots:
    void resultOrFailure_data();
    void resultOrFailure();
    void stopReachesTheWalk();
    void runLeftBehindDoesNotWaitNorCall();
};

void TestSurveyRun::resultOrFailure_data()
{
    QTest::addColumn<survey::SurveyFunction>("survey");
    QTest::addColumn<QString>("failure"); // empty: an outcome

    QTest::newRow("outcome") << survey::SurveyFunction([](const survey::SurveyArgs &) {
        survey::SurveyOutcome outcome;
        outcome.survey.entries = 7;
        return outcome;
    }) << QString();
    QTest::newRow("platform failure") << survey::SurveyFunction(
        [](const survey::SurveyArgs &) -> survey::SurveyOutcome { throw sys::ioError(sys::win32::NotReady); })
                                      << "Erreur E/S 21.";
    QTest::newRow("other failure") << survey::SurveyFunction([](const survey::SurveyArgs &) -> survey::SurveyOutcome {
        throw std::runtime_error("out of luck");
    }) << "Erreur E/S 0."; // no code to tell: the run-time library's words for an unknown failure
}

void TestSurveyRun::resultOrFailure()
{
    QFETCH(survey::SurveyFunction, survey);
    QFETCH(QString, failure);
    const survey::SurveyResult result = resultOf(survey);
    if (failure.isEmpty()) {
        QVERIFY(std::holds_alternative<survey::SurveyOutcome>(result));
        QCOMPARE(std::get<survey::SurveyOutcome>(result).survey.entries, 7);
    } else {
        QVERIFY(std::holds_alternative<survey::SurveyFailure>(result));
        QCOMPARE(sys::failureText(std::get<survey::SurveyFailure>(result).failure), failure);
    }
}

void TestSurveyRun::stopReachesTheWalk()
{
    survey::SurveyRunOptions options;
    std::atomic<bool> started{false};
    options.survey = [&started](const survey::SurveyArgs &args) {
        started = true;
        while (!args.control->stopRequested())
            std::this_thread::sleep_for(1ms);
        return survey::SurveyOutcome{survey::SurveyEnd::Stopped, {}};
    };
    survey::SurveyRun run(survey::SurveyArgs{}, options);
    QTRY_VERIFY(started.load());
    QVERIFY(!run.hasEnded());
    run.requestStop();
    QVERIFY(run.waitForEnd(10s));
    QCOMPARE(std::get<survey::SurveyOutcome>(run.result()).end, survey::SurveyEnd::Stopped);
}

void TestSurveyRun::runLeftBehindDoesNotWaitNorCall()
{
    StuckSurvey stuck;
    std::atomic<int> calls{0};
    survey::SurveyRunOptions options;
    options.survey = stuck.function();
    options.ended = [&calls] { ++calls; };
    QElapsedTimer clock;
    {
        survey::SurveyRun run(survey::SurveyArgs{}, options);
        stuck.waitUntilReached();
        QVERIFY(!run.waitForEnd(20ms));
        clock.start();
    } // left behind here
    QVERIFY2(clock.elapsed() < 1000, "leaving a stuck run behind must not wait for it");
    stuck.release();
    std::this_thread::sleep_for(50ms); // time for the walk to end and, wrongly, call back
    QCOMPARE(calls.load(), 0);
}

QTEST_GUILESS_MAIN(TestSurveyRun)
#include "tst_surveyrun.moc"
