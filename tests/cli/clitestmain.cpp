// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the tests run it, with two additions the installed program
// does not have:
//   FOLVIK_TEST_DRIVE="T:/absolute/folder" shows a folder as drive T:;
//   FOLVIK_TEST_PAUSE_BEFORE_WALK (set to anything) makes the program stop
//   itself (SIGSTOP) just before it starts the survey, once Ctrl+C is caught,
//   so that a test can send SIGINT at a known point and resume it;
//   FOLVIK_TEST_NO_THREADS_IN_SURVEY (set to anything) starts the survey's
//   process on a machine out of threads (threadrefusal.h);
//   FOLVIK_TEST_ANSWER_TIME_LIMIT_MS=N gives a volume N ms to answer.
#include "app/program.h"
#include "cli/output.h"
#include "testdrive.h"
#include "threadrefusal.h"

#include <QtGlobal>

#include <csignal>
#include <cstdlib>

int main(int argc, char *argv[])
{
    sys::Machine machine = sys::thisMachine();
    if (const auto problem = addTestDrive(machine)) {
        cli::printError(*problem);
        return 2;
    }
    if (qEnvironmentVariableIsSet("FOLVIK_TEST_ANSWER_TIME_LIMIT_MS"))
        machine.answerTimeLimit =
            std::chrono::milliseconds(qEnvironmentVariableIntValue("FOLVIK_TEST_ANSWER_TIME_LIMIT_MS"));
    cli::RunSeams seams;
    seams.beforeSurvey = [] {
        // The process has one thread here, so a SIGINT sent while it is
        // stopped is handled before raise() returns.
        if (qEnvironmentVariableIsSet("FOLVIK_TEST_PAUSE_BEFORE_WALK"))
            std::raise(SIGSTOP);
        // The program starts no thread of its own from here on: only the
        // survey's process, which inherits the filter, is out of threads.
        if (qEnvironmentVariableIsSet("FOLVIK_TEST_NO_THREADS_IN_SURVEY") && !refuseNewThreads())
            std::_Exit(CannotRefuseThreads);
    };
    return app::runProgram(argc, argv, machine, seams);
}
