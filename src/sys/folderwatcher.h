// SPDX-License-Identifier: GPL-3.0-or-later
// Follows the folder the window shows, so that its lists follow the disk:
// a file or folder created, removed or renamed there by another program is
// reported within a fraction of a second.
//
// On a local volume the kernel reports changes (inotify). The watch is
// added through the volume boundary, since adding it looks the folder up on
// its volume; it is added on the very folder that was listed (its open
// descriptor, not its path), and holds nothing that keeps the volume from
// being unmounted: the kernel drops it then and says so. Network and FUSE
// volumes accept a watch but never report what other machines or the
// daemon change, so they get none: their folders are read on demand.
//
// Changes are coalesced: the first is reported after a short pause that
// gathers those that come with it, and while changes keep coming they are
// reported at most once per gap, so that a folder of 10^5 files changing
// fast never floods the window. A queue that overflowed, a watch that could
// not be added and a folder that went away are reported as changes: the
// folder is read again.
#pragma once

#include "sys/drives.h"
#include "sys/folderhandle.h"
#include "sys/mountinfo.h"
#include "sys/volumerequest.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace sys {

// Whether the kernel reports the changes made on this drive's volume.
bool reportsChanges(const Drive &drive);

class FolderWatcher : public QObject
{
    Q_OBJECT
public:
    // How long the first change waits for those that come with it, and the
    // least time between two reports while changes keep coming.
    static constexpr std::chrono::milliseconds GatherPause{100};
    static constexpr std::chrono::milliseconds ReportGap{1000};

    // Follows folders of the drives of `drives`.
    // Its watches are added through `boundary`.
    explicit FolderWatcher(const DriveTable &drives, const VolumeBoundary &boundary, QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Follows this folder in place of the one before; an unknown folder
    // stops following. Nothing is reported for the folder before.
    void watch(const ListedFolder &folder);
    // Whether changes of the folder are reported; otherwise it must be read
    // again on demand (network and FUSE volumes, a watch that failed or was
    // dropped).
    bool isWatched() const { return m_watch >= 0; }

signals:
    // The folder changed, or may have: read it again.
    void changed();

private:
    class Queue;
    void takeWatch(int watch, unsigned generation);
    void readEvents();
    void gather();
    void report();

    DriveTable m_drives;
    VolumeBoundary m_boundary;
    std::shared_ptr<Queue> m_queue; // shared with a helper still adding a watch
    QSocketNotifier *m_notifier = nullptr;
    int m_watch = -1;
    unsigned m_generation = 0; // the folder that a watch being added is for
    QTimer m_pause;
    QElapsedTimer m_sinceReport;
};

} // namespace sys
