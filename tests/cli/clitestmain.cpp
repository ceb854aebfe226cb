// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the tests run it, with two additions the installed program
// does not have:
//   FOLVIK_TEST_DRIVE="T:/absolute/folder" shows a folder as drive T:;
//   FOLVIK_TEST_PAUSE_BEFORE_WALK (set to anything) makes the program stop
//   itself (SIGSTOP) just before it starts the survey, once Ctrl+C is caught,
//   so that a test can send SIGINT at a known point and resume it.
#include "app/program.h"
#include "cli/output.h"
#include "testdrive.h"

#include <QtGlobal>

#include <csignal>

int main(int argc, char *argv[])
{
    sys::Machine machine = sys::thisMachine();
    if (const auto problem = addTestDrive(machine)) {
        cli::printError(*problem);
        return 2;
    }
    cli::RunSeams seams;
    seams.beforeSurvey = [] {
        // The process has one thread here, so a SIGINT sent while it is
        // stopped is handled before raise() returns.
        if (qEnvironmentVariableIsSet("FOLVIK_TEST_PAUSE_BEFORE_WALK"))
            std::raise(SIGSTOP);
    };
    return app::runProgram(argc, argv, machine, seams);
}
