// SPDX-License-Identifier: GPL-3.0-or-later
// How the window reads a folder or file dropped on it: as the command line
// reads one named to it (`folvik PLACE`, cli/startplace.h), so that a drop
// and the command line open the same place or refuse it with the same words.
#pragma once

#include "sys/drives.h"
#include "sys/volumerequest.h"
#include "window/Unit1.h"

namespace app {

PlaceReader windowPlaceReader(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary);

} // namespace app
