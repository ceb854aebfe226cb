// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the names of one folder for a list, in slices from the event loop:
// a folder of millions of entries (most of them hidden, say) must not freeze
// the window while it is read. A folder small enough for one slice is read
// at once, before the call returns.
#pragma once

#include "sys/findfile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

namespace sys {
class FolderHandle;
}

namespace widgets {

class NameReader : public QObject
{
    Q_OBJECT
public:
    // Which of the entries the search returns the list keeps.
    enum class Keep {
        AllReturned, // every entry the mask lets through
        SubDirectories, // directories only, without "." and ".."
    };
    // Entries looked at in one slice: about 10 ms of work on a busy machine.
    static constexpr int DefaultSliceSize = 8192;

    explicit NameReader(Keep keep, QObject *parent = nullptr);

    // Tests make slices small to see a listing arrive over several of them.
    void setSliceSize(int entries) { m_sliceSize = entries; }

    // Starts reading the folder held open, or the folder at a drive path,
    // dropping any reading under way. finished() follows, at once when the
    // folder fits one slice. A folder that cannot be listed has no names.
    void readFolder(const sys::FolderHandle &folder, std::uint32_t mask);
    void readDirectory(const QByteArray &directory, std::uint32_t mask);
    // Drops the reading under way: no finished() follows.
    void cancel();
    bool isReading() const { return m_search.isOpen(); }

    // The names read, sorted as the lists show them (after finished()).
    QList<QByteArray> takeNames() { return std::exchange(m_names, {}); }

signals:
    void finished();

private:
    void readSlice();
    bool keeps(const sys::TSearchRec &entry) const;

    Keep m_keep;
    int m_sliceSize = DefaultSliceSize;
    sys::FileSearch m_search{sys::Stamps::Skip};
    sys::TSearchRec m_entry;
    QList<QByteArray> m_names;
    QTimer m_nextSlice;
};

} // namespace widgets
