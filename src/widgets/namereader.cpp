// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/namereader.h"

#include "sys/drivepath.h"
#include "widgets/namesort.h"

namespace widgets {

NameReader::NameReader(Keep keep, QObject *parent) : QObject(parent), m_keep(keep)
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, &NameReader::readSlice);
}

void NameReader::readFolder(const sys::FolderHandle &folder, std::uint32_t mask)
{
    cancel();
    m_search.startIn(folder, "*.*", mask);
    readSlice();
}

void NameReader::readDirectory(const QByteArray &directory, std::uint32_t mask)
{
    cancel();
    // The folder as a search names it: the drive path up to the last "\" of "directory\*.*".
    const QByteArray pattern = sys::childPath(directory, "*.*");
    m_search.start(pattern.left(pattern.lastIndexOf('\\')), "*.*", mask);
    readSlice();
}

void NameReader::cancel()
{
    m_nextSlice.stop();
    m_search.close();
    m_names.clear();
}

// Looks at one slice of entries; at the end of the folder sorts the names
// and says so, else leaves the rest to the next turn of the event loop.
void NameReader::readSlice()
{
    int budget = m_sliceSize;
    while (budget > 0) {
        // Each call looks at one entry or more; an entry found ends the call.
        const sys::SearchStep step = m_search.nextWithin(m_entry, budget);
        if (step == sys::SearchStep::Paused)
            break;
        if (step == sys::SearchStep::Ended) {
            m_search.close();
            sortNamesWithoutCase(m_names);
            emit finished();
            return;
        }
        if (keeps(m_entry))
            m_names.append(m_entry.Name);
        --budget;
    }
    m_nextSlice.start();
}

bool NameReader::keeps(const sys::TSearchRec &entry) const
{
    if (m_keep == Keep::AllReturned)
        return true;
    return (entry.Attr & sys::attr::Directory) && entry.Name != "." && entry.Name != "..";
}

} // namespace widgets
