// SPDX-License-Identifier: GPL-3.0-or-later
// fork() for tests whose process has helper threads of its own (a drive
// table's readings, a finished walk's workers). fork() copies only the
// calling thread: a lock another thread held at that moment (the C++
// runtime's, Qt's, the program's own) stays held in the child for ever, and
// a child that then needs it waits, and its test with it.
#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

#include <chrono>

namespace testsupport {

// Waits until the process runs no thread but the calling one and QtTest's
// watchdog (helper threads end as soon as their request is answered, and
// Qt's pool lets its idle ones go), for at most `patience`, then forks. The
// child is ended by SIGALRM after `childLimit` seconds, so that one that
// hangs all the same fails its test instead of holding it.
pid_t forkAlone(std::chrono::milliseconds patience = std::chrono::seconds(10), unsigned childLimit = 120);

// The names of the threads the process runs besides the calling one and QtTest's watchdog.
QList<QByteArray> helperThreadsOfThisProcess();

} // namespace testsupport
