// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"
#include "sys/machine.h"

// Runs the program on this machine and exits with its status.
int main(int argc, char *argv[])
{
    return app::runProgram(argc, argv, sys::thisMachine());
}
