// SPDX-License-Identifier: GPL-3.0-or-later
// A machine out of threads, for the tests that run the command line as a
// child process: a seccomp filter on the calling thread, inherited by every
// process it starts from then on, under which no new thread can be made
// (clone3 is refused as unknown, so that the C library falls back to clone,
// and clone with CLONE_THREAD fails with EAGAIN, as it does at the limit of
// threads). fork() still works: a new process is no thread.
#pragma once

// The exit status of the program when the filter cannot be set.
inline constexpr int CannotRefuseThreads = 124;

// Whether the filter is in place.
bool refuseNewThreads();
