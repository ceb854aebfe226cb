// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/folderwatcher.h"

#include "sys/drives.h"
#include "sys/volumerequest.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace sys {

namespace {

// What changes a folder's lists or the selected file's dates; the folder
// itself deleted, moved or unmounted ends the watch (IN_IGNORED follows).
constexpr std::uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

bool reportsChanges(const Drive &drive)
{
    return drive.kind != DriveKind::Network && !drive.fileSystem.startsWith("fuse");
}

// The inotify descriptor, closed when neither the watcher nor a helper
// adding a watch needs it any longer.
class FolderWatcher::Queue
{
public:
    Queue() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { }
    ~Queue()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Queue(const Queue &) = delete;
    Queue &operator=(const Queue &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

FolderWatcher::FolderWatcher(const DriveTable &drives, const VolumeBoundary &boundary, QObject *parent)
    : QObject(parent), m_drives(drives), m_boundary(boundary), m_queue(std::make_shared<Queue>())
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &FolderWatcher::report);
    if (m_queue->fd() >= 0) {
        m_notifier = new QSocketNotifier(m_queue->fd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    }
}

FolderWatcher::~FolderWatcher() = default; // the queue's descriptor goes with its last owner

void FolderWatcher::watch(const ListedFolder &folder)
{
    ++m_generation;
    m_pause.stop();
    if (m_watch >= 0)
        inotify_rm_watch(m_queue->fd(), m_watch);
    m_watch = -1;
    const auto drive = folder.isKnown() ? m_drives.driveOf(folder.drivePath()[0]) : std::nullopt;
    if (!drive || !reportsChanges(*drive))
        return; // read on demand
    if (m_queue->fd() < 0) {
        gather(); // no watch can be added: read again, then on demand
        return;
    }
    const unsigned generation = m_generation;
    m_boundary.askLater<int>(
        VolumeRequest::WatchFolder, folder.drivePath()[0], this,
        [queue = m_queue, folder] {
            // The very folder listed, by its descriptor: a folder put in its
            // place meanwhile is not watched instead.
            const FolderHandle held = FolderHandle::reopen(folder);
            const QByteArray byDescriptor = "/proc/self/fd/" + QByteArray::number(held.fd());
            const int watch = inotify_add_watch(queue->fd(), byDescriptor.constData(), WatchedEvents);
            if (watch < 0)
                throw ioErrorFromErrno(errno, Operation::OpenFolder, folder.location.placeOf({}));
            return watch;
        },
        [this, generation](const Reply<int> &reply) {
            if (reply.isAnswer())
                takeWatch(reply.get(), generation);
            else if (generation == m_generation)
                gather(); // no watch: read again, and later on demand
        });
}

// A watch added for a folder no longer shown is taken off again, unless the
// same folder is shown again and the kernel gave the same watch.
void FolderWatcher::takeWatch(int watch, unsigned generation)
{
    if (generation == m_generation) {
        m_watch = watch;
        return;
    }
    if (watch != m_watch)
        inotify_rm_watch(m_queue->fd(), watch);
}

// Takes every event queued (it costs no request to a volume) and notes
// whether any concerns the folder shown.
void FolderWatcher::readEvents()
{
    constexpr std::size_t BufferBytes = std::size_t{64} * 1024;
    alignas(inotify_event) std::array<char, BufferBytes> buffer{};
    bool concerned = false;
    for (;;) {
        const ssize_t length = read(m_queue->fd(), buffer.data(), buffer.size());
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                concerned = true;
            } else if (event->wd == m_watch && m_watch >= 0) {
                concerned = true;
                if (event->mask & IN_IGNORED)
                    m_watch = -1; // gone, moved away or unmounted: the kernel dropped the watch
            }
        }
    }
    if (concerned)
        gather();
}

void FolderWatcher::gather()
{
    if (m_pause.isActive())
        return;
    auto wait = GatherPause;
    if (m_sinceReport.isValid()) {
        const auto sinceReport = std::chrono::milliseconds(m_sinceReport.elapsed());
        wait = std::max(wait, ReportGap - sinceReport);
    }
    m_pause.start(wait);
}

void FolderWatcher::report()
{
    m_sinceReport.start();
    emit changed();
}

} // namespace sys
