// SPDX-License-Identifier: GPL-3.0-or-later
// The directory a walk starts from, opened and described before any worker
// takes it.
#pragma once

#include "scan/scantree.h"
#include "scan/worksharing.h"

#include <optional>

namespace scan::detail {

// Opens the directory a walk starts from, whose host directory the caller
// knows, or reports it as unlisted: reads no process-wide state.
std::optional<OpenDirectory> openStartAt(const WalkStart &start, std::uint32_t mask, const TUnlistedFunc &unlisted);

} // namespace scan::detail
