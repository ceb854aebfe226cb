// SPDX-License-Identifier: GPL-3.0-or-later
// Follows the mount table for a program with an event loop (the window):
// each time the kernel says the table changed, the drives whose volume went
// are dropped at once, and the table is read again on a helper thread (its
// probes and its file of letters may wait on volumes), then applied on the
// loop's thread. The loop never waits for more than the boundary's quick
// answer wait; a storm of mounts costs one reading at a time, plus one more
// for the changes made while it ran.
//
// The first reading is the same, made when the window starts: the window
// shows at once and fills in the drives when they come. A first reading
// that fails (given up at the boundary's time limit) is asked again until
// one comes, since the window has nothing to show without it.
#pragma once

#include "sys/drives.h"

#include "sys/volumerequest.h"

#include <QList>
#include <QObject>

namespace sys {

class DriveTableWatch : public QObject
{
    Q_OBJECT
public:
    // Follows the mount table into `table`.
    // The table is read through `boundary`.
    explicit DriveTableWatch(const DriveTable &table, const VolumeBoundary &boundary, QObject *parent = nullptr);

    // Drops the drives that went and reads the table again in the background;
    // the first call makes the first reading.
    void refresh();
    // Whether a reading is under way.
    bool isReading() const { return m_reading; }

signals:
    // The drive table changed; `gone` holds the letters of the drives that went.
    void changed(const QList<char> &gone);

private:
    void watchMountTable();
    void readInBackground();
    void readAgainLater();

    DriveTable m_table;
    VolumeBoundary m_boundary;
    bool m_reading = false;
    bool m_again = false; // the table changed while a reading ran
};

} // namespace sys
