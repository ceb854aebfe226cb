// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/walkstart.h"

namespace scan::detail {

namespace {

// The mask that lets every entry through: for looking up ".." itself.
constexpr std::uint32_t EveryEntry = ~std::uint32_t(0);
constexpr unsigned char DirectoryType = 4; // DT_DIR

// The directory is opened by `host`, while failures are reported under `path`. A start that cannot
// be opened or described calls `unlisted` once, if it is set, and yields nothing.
std::optional<OpenDirectory> openStartOn(const QByteArray &path, const QByteArray &host, bool atDriveRoot,
                                         std::uint32_t mask, const TUnlistedFunc &unlisted)
{
    const auto report = [&] {
        if (unlisted)
            unlisted(path);
        return std::nullopt;
    };
    sys::OpenedDir opened = sys::openHostDirectory(host);
    if (!opened.fd.isOpen())
        return report();
    OpenDirectory start;
    start.fd = std::move(opened.fd);
    sys::TSearchRec self;
    // This has to come before the lookup of "..", which is passed start.id.device.
    if (!sys::describeDirectory(start.fd.get(), 0, self, start.id))
        return report();
    start.own = self.FindData;
    // A drive root gets no dots whatever the mask says; elsewhere they need the Directory bit.
    start.withDots = (mask & sys::attr::Directory) && !atDriveRoot;
    if (start.withDots) {
        sys::TSearchRec up;
        // A failure here is not reported: the start is still returned, with withDots true and
        // `parent` as it was constructed.
        if (sys::describeEntry(start.fd.get(), "..", DirectoryType, EveryEntry, sys::Stamps::Read, start.id.device, up))
            start.parent = up.FindData;
    }
    return start;
}

} // namespace

std::optional<OpenDirectory> openStartAt(const WalkStart &start, std::uint32_t mask, const TUnlistedFunc &unlisted)
{
    return openStartOn(start.visitPath(), start.hostPath, start.isDriveRoot(), mask, unlisted);
}

} // namespace scan::detail
