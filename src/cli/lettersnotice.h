// SPDX-License-Identifier: GPL-3.0-or-later
// The notice that the drive letters are given for this run only: the file
// that remembers them could not be used (sys/letterstatefile.h). The letters
// still work, so it is no error: it is said once a run on standard error,
// and never in the window's boxes.
#pragma once

#include "sys/errors.h"

namespace cli {

// Says "drive letters are given for this run only: <why>." on standard error,
// the first time it is called in this process.
void sayLettersAreForThisRun(const sys::Failure &problem);

} // namespace cli
