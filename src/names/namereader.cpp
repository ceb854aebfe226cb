// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/namereader.h"

#include "names/namesort.h"
#include "sys/detached.h"
#include "sys/errors.h"
#include "sys/volumerequest.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

namespace names {

namespace {

// Only the directory bit in the mask: hidden and system entries stay out.
constexpr std::uint32_t VisibleEntries = sys::attr::Directory;

// Entries take a dozen bytes or more of their folder's size.
constexpr std::uint64_t SmallestEntryBytes = 12;
// Room made for the names of one slice: a longer name makes its list grow.
constexpr std::uint64_t AverageEntryBytes = 32;

} // namespace

// The names of one slice, or all of them sorted, as they pass between threads.
struct NameReader::Names {
    NameList files;
    NameList subDirectories;
    QList<QByteArray> links; // also among the files: few, and not sorted
};

// The names of a large folder, sorted on the worker slice after slice. A
// reading dropped meanwhile leaves them to the worker.
struct NameReader::Sorting {
    NameSorter files;
    NameSorter subDirectories;
};

// One reading, shared by its thread, which posts what it finds, and the
// reader, which takes it on the window's thread. The reader may be gone or
// have dropped the reading long before a thread on a silent volume ends.
struct NameReader::Reading {
    std::atomic<bool> dropped{false};
    std::mutex mutex;
    std::condition_variable posted;
    // Posted by the thread, taken by the reader (under the mutex):
    std::optional<sys::ListedFolder> opened;
    std::exception_ptr failure;
    std::deque<std::pair<Names, bool>> slices; // each with whether it is the last
    bool threadEnded = false;
    bool markedStuck = false; // the reader marked the drive as waiting on this thread
    char drive = '?';
    sys::VolumeBoundary boundary; // where the mark was made
    QObject *reader = nullptr; // where to post; cleared when the reader drops the reading
    bool wakeQueued = false;

    bool hasNews() const { return opened || failure || !slices.empty(); }

    // Wakes the reader through its event loop, once for what is pending.
    void wakeReader()
    {
        if (!reader || wakeQueued)
            return;
        wakeQueued = true;
        auto *target = static_cast<NameReader *>(reader);
        QMetaObject::invokeMethod(
            target, [target] { target->takeWhatCame(); }, Qt::QueuedConnection);
    }
};

namespace {

void keep(const sys::TSearchRec &entry, NameList &files, NameList &subDirectories, QList<QByteArray> &links)
{
    if (entry.Attr & sys::attr::ReparsePoint)
        links.append(entry.Name);
    if (!(entry.Attr & sys::attr::Directory))
        files.append(entry.Name);
    else if (entry.Name != "." && entry.Name != "..")
        subDirectories.append(entry.Name);
}

// Makes room in both lists for as many names as one slice and the folder's
// size allow, so that a long list is not copied as it grows (and memory
// touched again, which is slow on a virtual machine). Room never written
// costs no memory; where the system will not promise it, the lists grow as
// they must.
void makeRoom(NameList &files, NameList &subDirectories, std::uint64_t folderBytes, int sliceSize)
{
    const std::uint64_t bytes = std::min(folderBytes, std::uint64_t(sliceSize) * AverageEntryBytes);
    const std::uint64_t names = std::min(bytes / SmallestEntryBytes, std::uint64_t(sliceSize));
    try {
        for (NameList *list : {&files, &subDirectories})
            list->reserve(qsizetype(names), qsizetype(bytes));
    } catch (const std::bad_alloc &) {
    }
}

} // namespace

NameReader::NameReader(QObject *parent, int sliceSize)
    : QObject(parent), m_sliceSize(sliceSize), m_sortPool(new QThreadPool(this))
{
    // One worker sorts the slices one after the other, in the order read.
    m_sortPool->setMaxThreadCount(1);
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &NameReader::giveUpOnSilence);
}

// Only the sort under way is waited for: the slices queued behind it are
// dropped with the reading, and a reading thread is never waited for.
NameReader::~NameReader()
{
    cancel();
}

void NameReader::readDirectory(const sys::DriveTable &drives, const QByteArray &directory)
{
    cancel();
    sys::FolderLocation location;
    try {
        location = sys::locateFolder(drives, directory);
    } catch (...) {
        emit failed(std::current_exception());
        return;
    }
    if (m_boundary.isWaiting(sys::VolumeRequest::ListFolder, directory[0])) {
        emit failed(sys::notAnswering(directory[0])); // an earlier reading is still stuck on this volume
        return;
    }
    startReading(location);
}

void NameReader::cancel()
{
    m_silence.stop();
    if (m_reading) {
        m_reading->dropped.store(true);
        const std::lock_guard lock(m_reading->mutex);
        m_reading->reader = nullptr;
    }
    m_reading.reset();
    m_sortPool->clear();
    m_sorting.reset();
    m_files.clear();
    m_subDirectories.clear();
    m_links.clear();
}

void NameReader::startReading(const sys::FolderLocation &location)
{
    m_listed = {};
    m_reading = std::make_shared<Reading>();
    m_reading->reader = this;
    m_reading->drive = location.drivePath[0];
    m_reading->boundary = m_boundary;
    sys::runDetached(
        [reading = m_reading, location, sliceSize = m_sliceSize] { readInSlices(reading, location, sliceSize); });

    // A folder that answers at once is read before the call returns; its
    // slices are taken as they come, so that sorting overlaps the reading.
    const auto deadline = std::chrono::steady_clock::now() + sys::QuickAnswerWait;
    const std::shared_ptr<Reading> reading = m_reading;
    while (m_reading == reading) {
        {
            std::unique_lock lock(reading->mutex);
            if (!reading->posted.wait_until(lock, deadline, [&] { return reading->hasNews(); }))
                break;
        }
        takeWhatCame();
    }
    if (m_reading == reading)
        m_silence.start(m_boundary.answerTimeLimit());
}

// Takes what the reading thread posted since the last time.
void NameReader::takeWhatCame()
{
    const std::shared_ptr<Reading> reading = m_reading;
    if (!reading)
        return;
    std::optional<sys::ListedFolder> openedFolder;
    std::exception_ptr failure;
    std::deque<std::pair<Names, bool>> slices;
    {
        const std::lock_guard lock(reading->mutex);
        openedFolder = std::exchange(reading->opened, std::nullopt);
        failure = std::exchange(reading->failure, nullptr);
        slices.swap(reading->slices);
        reading->wakeQueued = false;
    }
    if (openedFolder || failure || !slices.empty())
        m_silence.start(m_boundary.answerTimeLimit()); // the volume answers: the time limit starts again
    if (openedFolder) {
        m_listed = *openedFolder;
        emit opened();
    }
    for (auto &[slice, last] : slices) {
        if (m_reading != reading)
            return; // dropped by a slot of opened()
        takeSlice(std::move(slice), last);
    }
    if (failure && m_reading == reading)
        fail(failure);
}

void NameReader::takeSlice(Names slice, bool last)
{
    m_files.append(std::move(slice.files));
    m_subDirectories.append(std::move(slice.subDirectories));
    m_links.append(std::move(slice.links));
    if (!last) {
        handSliceToWorker();
        return;
    }
    m_silence.stop();
    m_reading->dropped.store(true); // it has ended; nothing more will come
    {
        const std::lock_guard lock(m_reading->mutex);
        m_reading->reader = nullptr;
    }
    m_reading.reset();
    finishReading();
}

void NameReader::fail(const std::exception_ptr &failure)
{
    cancel();
    emit failed(failure);
}

// No answer from the volume within the time limit: the reading is dropped,
// and the drive marked as waiting until its thread ends, so that the next
// reading there fails at once instead of leaving another thread behind.
void NameReader::giveUpOnSilence()
{
    if (!m_reading)
        return;
    {
        const std::lock_guard lock(m_reading->mutex);
        if (!m_reading->threadEnded) {
            m_reading->boundary.markWaiting(sys::VolumeRequest::ListFolder, m_reading->drive);
            m_reading->markedStuck = true;
        }
    }
    fail(sys::notAnswering(m_reading->drive));
}

// Names found in a slice go to the worker to be sorted while the next slice
// is read, since sorting hundreds of thousands of names at the end would
// hold the window (by the rules of some languages, for most of a second).
void NameReader::handSliceToWorker()
{
    if (m_files.isEmpty() && m_subDirectories.isEmpty())
        return; // a slice of hidden entries
    if (!m_sorting)
        m_sorting = std::make_shared<Sorting>();
    auto slice = std::make_shared<Names>();
    if (!m_files.isEmpty())
        slice->files = std::exchange(m_files, {});
    if (!m_subDirectories.isEmpty())
        slice->subDirectories = std::exchange(m_subDirectories, {});
    m_sortPool->start([sorting = m_sorting, slice] {
        sorting->files.add(std::move(slice->files));
        sorting->subDirectories.add(std::move(slice->subDirectories));
    });
}

// A folder whose names all came in one slice is sorted at once; in a larger
// one, the worker sorts the last slice and merges all of them. The result
// comes back through the event loop, to this reader if it still exists and
// still waits for it.
void NameReader::finishReading()
{
    if (!m_sorting) {
        sortNamesWithoutCase(m_files);
        sortNamesWithoutCase(m_subDirectories);
        emit finished();
        return;
    }
    handSliceToWorker();
    const QPointer<NameReader> reader(this);
    m_sortPool->start([sorting = m_sorting, reader] {
        auto sorted = std::make_shared<Names>(Names{sorting->files.finish(), sorting->subDirectories.finish(), {}});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [sorting, sorted, reader] {
                if (reader)
                    reader->takeSorted(sorting, sorted);
            },
            Qt::QueuedConnection);
    });
}

void NameReader::takeSorted(const std::shared_ptr<Sorting> &sorting, const std::shared_ptr<Names> &sorted)
{
    if (sorting != m_sorting)
        return; // a reading dropped since
    m_sorting.reset();
    m_files = std::move(sorted->files);
    m_subDirectories = std::move(sorted->subDirectories);
    emit finished();
}

void NameReader::post(Reading &reading, const std::function<void()> &put)
{
    {
        const std::lock_guard lock(reading.mutex);
        put();
        reading.wakeReader();
    }
    reading.posted.notify_all();
}

// The reading thread: opens the folder, never through a link, and posts
// what it finds slice by slice, until the end or until it is dropped.
void NameReader::readInSlices(const std::shared_ptr<Reading> &reading, const sys::FolderLocation &location,
                              int sliceSize)
{
    try {
        const sys::FolderHandle folder(location);
        sys::FileSearch search(sys::Stamps::Skip);
        if (!search.startIn(folder, "*.*", VisibleEntries))
            throw sys::ioErrorFromErrno(errno);
        post(*reading, [&] { reading->opened = folder.listed(); });
        sys::TSearchRec entry;
        bool last = false;
        while (!last && !reading->dropped.load()) {
            Names slice;
            makeRoom(slice.files, slice.subDirectories, search.folderBytes(), sliceSize);
            int budget = sliceSize;
            while (budget > 0 && !last) {
                const sys::SearchStep step = search.nextWithin(entry, budget);
                last = step == sys::SearchStep::Ended;
                if (step == sys::SearchStep::Found)
                    keep(entry, slice.files, slice.subDirectories, slice.links);
            }
            post(*reading, [&] { reading->slices.emplace_back(std::move(slice), last); });
        }
    } catch (...) {
        post(*reading, [&] { reading->failure = std::current_exception(); });
    }
    const std::lock_guard lock(reading->mutex);
    reading->threadEnded = true;
    if (reading->markedStuck)
        reading->boundary.clearWaiting(sys::VolumeRequest::ListFolder, reading->drive);
}

} // namespace names
