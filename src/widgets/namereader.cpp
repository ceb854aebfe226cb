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
// Room made for a list up front at most: beyond it, a list grows as it must.
constexpr std::uint64_t MostBytesReserved = std::uint64_t(16) << 20;

} // namespace

NameReader::NameReader(QObject *parent) : QObject(parent)
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, &NameReader::readSlice);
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

// Names handed to a worker to sort. The worker owns them while it sorts: a
// reading dropped meanwhile leaves them to it.
struct NameReader::Sorting {
    NameList files;
    NameList subDirectories;
};

void NameReader::cancel()
{
    m_nextSlice.stop();
    m_sorting.reset();
    m_slicesRead = 0;
    m_search.close();
    m_files.clear();
    m_subDirectories.clear();
}

// Makes room in both lists for as many names as the folder's size allows,
// so that a long list is not copied as it grows (and memory touched again,
// which is slow on a virtual machine). Room never written costs no memory;
// where the system will not promise it, the lists grow as they must.
void NameReader::makeRoom()
{
    const std::uint64_t bytes = std::min(m_search.folderBytes(), MostBytesReserved);
    try {
        for (NameList *list : {&m_files, &m_subDirectories})
            list->reserve(qsizetype(bytes / SmallestEntryBytes), qsizetype(bytes));
    } catch (const std::bad_alloc &) {
    }
}

// Looks at one slice of entries; at the end of the folder sorts the names
// and says so, else leaves the rest to the next turn of the event loop.
void NameReader::readSlice()
{
    ++m_slicesRead;
    int budget = m_sliceSize;
    while (budget > 0) {
        // Each call looks at one entry or more; an entry found ends the call.
        const sys::SearchStep step = m_search.nextWithin(m_entry, budget);
        if (step == sys::SearchStep::Paused)
            break;
        if (step == sys::SearchStep::Ended) {
            m_search.close();
            if (m_slicesRead > 1) {
                sortOnWorker();
                return;
            }
            sortNamesWithoutCase(m_files);
            sortNamesWithoutCase(m_subDirectories);
            emit finished();
            return;
        }
        keep(m_entry);
        --budget;
    }
    m_nextSlice.start();
}

// The global thread pool is waited for when the application ends, so a
// sort is never cut off midway; its result comes back through the event
// loop, to this reader if it still exists and still waits for it.
void NameReader::sortOnWorker()
{
    auto sorting = std::make_shared<Sorting>();
    sorting->files = std::exchange(m_files, {});
    sorting->subDirectories = std::exchange(m_subDirectories, {});
    m_sorting = sorting;
    const QPointer<NameReader> reader(this);
    QThreadPool::globalInstance()->start([sorting, reader] {
        sortNamesWithoutCase(sorting->files);
        sortNamesWithoutCase(sorting->subDirectories);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [sorting, reader] {
                if (reader)
                    reader->takeSorted(sorting);
            },
            Qt::QueuedConnection);
    });
}

void NameReader::takeSorted(const std::shared_ptr<Sorting> &sorting)
{
    if (sorting != m_sorting)
        return; // a reading dropped since
    m_sorting.reset();
    m_files = std::move(sorting->files);
    m_subDirectories = std::move(sorting->subDirectories);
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
