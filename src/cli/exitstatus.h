// SPDX-License-Identifier: GPL-3.0-or-later
// The exit statuses of the command-line actions.
#pragma once

namespace cli {

enum ExitStatus {
    Success = 0, // a result was printed
    NothingToCount = 1, // the drive holds no file with a usable last-access date
    BadArguments = 2, // bad arguments, a file not found, a path on no drive, a refused drive
    SurveyFailed = 3, // the survey's process ended without a result (it crashed or was killed)
    OutputFailed = 4, // standard output could not be written (a full disk, a closed descriptor)
    Interrupted = 130, // the walk was stopped by SIGINT (128 + its number, as shells report it)
};

} // namespace cli
