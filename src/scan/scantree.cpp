// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/scantree.h"

#include "scan/treewalk.h"

namespace scan {

void ScanTree(const QByteArray &dir, std::uint32_t attr, Recurse recurse, const TScanFunc &visit,
              const TUnlistedFunc &unlisted)
{
    const QByteArray path = sys::withoutTrailingSeparator(dir, sys::RootSeparator::Drop);
    std::optional<detail::OpenDirectory> start = detail::openStart(path, attr, unlisted);
    if (!start)
        return;
    const detail::WalkSettings settings{attr, recurse, sys::Stamps::Read, sys::openDirectoryBudget(1)};
    detail::TreeWalk walk(settings, visit, unlisted);
    walk.walk(path, std::move(*start));
}

} // namespace scan
