// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/namereader.h"

#include "sys/drivepath.h"
#include "widgets/namesort.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <new>

namespace widgets {

namespace {

// Only the directory bit in the mask: hidden and system entries stay out.
constexpr std::uint32_t VisibleEntries = sys::attr::Directory;

// Entries take a dozen bytes or more of their folder's size.
constexpr std::uint64_t SmallestEntryBytes = 12;
// Room made for the names of one slice: a longer name makes its list grow.
constexpr std::uint64_t AverageEntryBytes = 32;

} // namespace

NameReader::NameReader(QObject *parent) : QObject(parent), m_sortPool(new QThreadPool(this))
{
    // One worker sorts the slices one after the other, in the order read.
    m_sortPool->setMaxThreadCount(1);
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, &NameReader::readSlice);
}

// Only the sort under way is waited for: the slices queued behind it are
// dropped with the reading.
NameReader::~NameReader()
{
    m_sortPool->clear();
}

void NameReader::readFolder(const sys::FolderHandle &folder)
{
    cancel();
    m_search.startIn(folder, "*.*", VisibleEntries);
    makeRoom();
    readSlice();
}

void NameReader::readDirectory(const QByteArray &directory)
{
    cancel();
    // The folder as a search names it: the drive path up to the last "\" of "directory\*.*".
    const QByteArray pattern = sys::childPath(directory, "*.*");
    m_search.start(pattern.left(pattern.lastIndexOf('\\')), "*.*", VisibleEntries);
    makeRoom();
    readSlice();
}

// The names of a large folder, sorted on the worker slice after slice. A
// reading dropped meanwhile leaves them to the worker.
struct NameReader::Sorting {
    NameSorter files;
    NameSorter subDirectories;
};

// The names of one slice, or all of them sorted, as they pass between threads.
struct NameReader::Names {
    NameList files;
    NameList subDirectories;
};

void NameReader::cancel()
{
    m_nextSlice.stop();
    m_sortPool->clear();
    m_sorting.reset();
    m_search.close();
    m_files.clear();
    m_subDirectories.clear();
}

// Makes room in both lists for as many names as one slice and the folder's
// size allow, so that a long list is not copied as it grows (and memory
// touched again, which is slow on a virtual machine). Room never written
// costs no memory; where the system will not promise it, the lists grow as
// they must.
void NameReader::makeRoom()
{
    const std::uint64_t bytes = std::min(m_search.folderBytes(), std::uint64_t(m_sliceSize) * AverageEntryBytes);
    const std::uint64_t names = std::min(bytes / SmallestEntryBytes, std::uint64_t(m_sliceSize));
    try {
        for (NameList *list : {&m_files, &m_subDirectories})
            list->reserve(qsizetype(names), qsizetype(bytes));
    } catch (const std::bad_alloc &) {
    }
}

// Looks at one slice of entries and leaves the rest to the next turn of the
// event loop; at the end of the folder has the names sorted.
void NameReader::readSlice()
{
    int budget = m_sliceSize;
    while (budget > 0) {
        const sys::SearchStep step = m_search.nextWithin(m_entry, budget);
        if (step == sys::SearchStep::Ended) {
            m_search.close();
            finishReading();
            return;
        }
        if (step == sys::SearchStep::Found)
            keep(m_entry);
    }
    handSliceToWorker();
    makeRoom();
    m_nextSlice.start();
}

// Names found in a slice go to the worker to be sorted while the next slice
// is read, since sorting hundreds of thousands of names at the end would
// hold the window (by the rules of some languages, for most of a second).
void NameReader::handSliceToWorker()
{
    if (m_files.isEmpty() && m_subDirectories.isEmpty())
        return; // a slice of hidden entries: the room made is still free
    if (!m_sorting)
        m_sorting = std::make_shared<Sorting>();
    // A list that found nothing keeps its room for the next slice.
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

// A folder whose names all came in the last slice is sorted at once; in a
// larger one, the worker sorts the last slice and merges all of them. The
// result comes back through the event loop, to this reader if it still
// exists and still waits for it.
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
        auto sorted = std::make_shared<Names>(Names{sorting->files.finish(), sorting->subDirectories.finish()});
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

void NameReader::keep(const sys::TSearchRec &entry)
{
    if (!(entry.Attr & sys::attr::Directory))
        m_files.append(entry.Name);
    else if (entry.Name != "." && entry.Name != "..")
        m_subDirectories.append(entry.Name);
}

} // namespace widgets
