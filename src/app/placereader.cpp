// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/placereader.h"

#include "cli/startplace.h"

namespace app {

// Returns a reader that holds its own copies of the drive table and boundary, so it can outlive
// both arguments. Each call gives either the refusal's message or the folder and file to show.
PlaceReader windowPlaceReader(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary)
{
    return [drives, boundary](const QByteArray &hostPath) -> PlaceReading {
        const auto place = cli::startPlaceOf(drives, boundary, {hostPath});
        if (const auto *refusal = std::get_if<cli::StartRefusal>(&place))
            return refusal->message;
        const cli::StartPlace &shown = std::get<cli::StartPlace>(place);
        return WindowPlace{shown.folder, shown.file};
    };
}

} // namespace app
