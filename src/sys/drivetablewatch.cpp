// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/drivetablewatch.h"

#include "sys/drives.h"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace sys {

namespace {

// How long a failed first reading waits before it is asked again: an
// earlier reading still under way (its probes and its file of letters have
// time limits of their own) is then given the time to end.
constexpr int FirstReadingRetryMs = 200;

} // namespace

DriveTableWatch::DriveTableWatch(const DriveTable &table, const VolumeBoundary &boundary, QObject *parent)
    : QObject(parent), m_table(table), m_boundary(boundary)
{
    watchMountTable();
}

// The kernel marks the mount table as changed, for poll(), whenever a volume
// is mounted or unmounted anywhere the process can see.
void DriveTableWatch::watchMountTable()
{
    const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // no table to watch: the selector reads it when it opens
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, &DriveTableWatch::refresh);
    connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
}

void DriveTableWatch::refresh()
{
    // The quick step reads only the kernel's table, never a volume.
    const QList<char> gone = m_table.dropUnmounted(parseMountTable(readMountTableText().value_or(QByteArray())));
    if (!gone.isEmpty())
        emit changed(gone);
    if (m_reading) {
        m_again = true;
        return;
    }
    readInBackground();
}

void DriveTableWatch::readInBackground()
{
    m_reading = true;
    m_again = false;
    m_boundary.askLater<DriveTableReading>(
        VolumeRequest::DriveTable, '\0', this,
        [boundary = m_boundary, known = m_table.knownLetters(), reserved = m_table.shownFolderLetters()] {
            return readDriveTable(boundary, known, reserved);
        },
        [this](const Reply<DriveTableReading> &reply) {
            m_reading = false;
            if (reply.isAnswer())
                emit changed(m_table.apply(reply.get()));
            else if (!m_table.isRead())
                return readAgainLater();
            if (m_again)
                readInBackground();
        });
}

void DriveTableWatch::readAgainLater()
{
    m_reading = true; // no other reading starts meanwhile; a change made then is read with it
    QTimer::singleShot(FirstReadingRetryMs, this, [this] { readInBackground(); });
}

} // namespace sys
