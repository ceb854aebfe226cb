// SPDX-License-Identifier: GPL-3.0-or-later
// The survey in a process of its own, so that Ctrl+C always gives the shell
// back. A walk thread that has asked a volume which stopped answering (a dead
// NFS or sshfs server, a FUSE daemon that never replies) stays in the kernel
// until the volume answers, and a process cannot end while one of its threads
// is held there. So the walk runs in a child process that the program can
// leave behind: on Ctrl+C the program asks it to stop (SIGTERM), waits a short
// grace for its outcome, then kills it without waiting for it and ends. The
// child sends its progress and its outcome through a pipe (surveymessage.h);
// the program draws the progress line and never touches the volume itself.
// The child runs in a process group of its own (childprocess.h): a stop that
// the program did not ask for, or a signal that kills it, is no result.
#pragma once

#include "cli/progressline.h"
#include "cli/surveymessage.h"
#include "survey/survey.h"
#include "sys/drives.h"

#include <QString>

#include <variant>

namespace cli {

// Interrupted, and the survey's process did not answer within the grace: it
// was killed and left behind (it ends once its volume answers).
struct SurveyAbandoned {
};

// The survey's process ended without a result: it crashed, was killed (by
// any signal the program did not send), was stopped by someone else, or
// could not be started. The reason, in words.
struct SurveyLost {
    QString reason;
};

using SurveyProcessResult = std::variant<survey::SurveyOutcome, survey::SurveyFailure, SurveyAbandoned, SurveyLost>;

// Runs the survey in a child process and waits for it, drawing its progress;
// the child reads `drives` when `args` holds none.
// Call it while an InterruptCatcher lives: SIGINT stops the survey.
SurveyProcessResult surveyInOwnProcess(const sys::DriveTable &drives, const survey::SurveyArgs &args,
                                       ProgressLine &progress);

} // namespace cli
