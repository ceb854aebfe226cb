// SPDX-License-Identifier: GPL-3.0-or-later
// Drive paths and host paths on any bytes: no crash, a drive path that maps
// to a host path maps back to a drive path naming the same host path, a
// typed drive path reads as a drive path of its drive, and a name shown as
// the program shows it, typed back, reads as that name.
#include "sys/displayname.h"
#include "sys/drives.h"
#include "sys/typedpath.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkTypedReadings(const QByteArray &input)
{
    const auto typed = sys::readTypedDrivePath(input);
    if (!typed)
        return;
    const char letter = sys::upperDriveLetter(input[0]);
    for (const QByteArray &reading : QList<QByteArray>{typed->plain} + typed->escaped) {
        if (!sys::isAbsoluteDrivePath(reading) || reading[0] != letter)
            std::abort();
    }
    if (typed->escaped.contains(typed->plain) || typed->escaped.size() >= (1 << sys::MaxEscapeChoices))
        std::abort();
}

// The input as a name: any bytes but "/" and NUL, and not "." or "..",
// shown and typed back, is one of the readings.
void checkShownNameReadsBack(const QByteArray &input)
{
    QByteArray name = input;
    name.removeIf([](char byte) { return byte == '/' || byte == '\0'; });
    if (name.isEmpty() || name == "." || name == "..")
        return;
    const QByteArray carried = sys::childPath("E:\\", name);
    const auto typed = sys::readTypedDrivePath(sys::displayName(carried).toUtf8());
    if (!typed || (typed->plain != carried && !typed->escaped.contains(carried)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const sys::DriveTable table = [] {
        // A fixed table, applied as a reading of the machine's drives would be.
        sys::DriveTable fixed;
        sys::DriveTableReading reading;
        reading.table = {{'C', sys::DriveKind::Fixed, "/", {}, {}},
                         {'D', sys::DriveKind::Fixed, "/home", {}, {}},
                         {'E', sys::DriveKind::Removable, "/media/user/USB STICK", {}, {}},
                         {'N', sys::DriveKind::Network, "/mnt/share", {}, "//server/share"}};
        fixed.apply(reading);
        return fixed;
    }();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto host = table.hostPath(input)) {
        if (!host->startsWith('/'))
            std::abort();
        const QByteArray back = table.drivePath(*host);
        if (table.hostPath(back) != host && !host->contains('\\'))
            std::abort();
    }
    checkTypedReadings(input);
    checkShownNameReadsBack(input);
    const QByteArray asHost = '/' + input;
    const QByteArray drive = table.drivePath(asHost);
    if (drive.size() < 3 || drive[1] != ':' || drive[2] != '\\')
        std::abort();
    return 0;
}
