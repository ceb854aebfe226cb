// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the names of one folder for the lists, in slices from the event loop:
// a folder of millions of entries (most of them hidden, say) must not freeze
// the window while it is read. A folder small enough for one slice is read
// at once, before the call returns. The names of a larger folder are sorted
// on a worker thread, each slice while the next is read. One reading gives
// both lists their names: the visible files and the visible sub-directories.
#pragma once

#include "sys/findfile.h"
#include "widgets/namelist.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

class QThreadPool;

namespace sys {
class FolderHandle;
}

namespace widgets {

class NameReader : public QObject
{
    Q_OBJECT
public:
    // Entries looked at in one slice: about 10 ms of work on a busy machine.
    static constexpr int DefaultSliceSize = 8192;

    explicit NameReader(QObject *parent = nullptr);
    ~NameReader() override;

    // Tests make slices small to see a listing arrive over several of them.
    void setSliceSize(int entries) { m_sliceSize = entries; }

    // Starts reading the folder held open, or the folder at a drive path,
    // dropping any reading under way. finished() follows, at once when the
    // folder fits one slice. A folder that cannot be listed has no names.
    // Hidden and system entries are left out.
    void readFolder(const sys::FolderHandle &folder);
    void readDirectory(const QByteArray &directory);
    // Drops the reading under way: no finished() follows.
    void cancel();
    bool isReading() const { return m_search.isOpen() || m_sorting; }

    // The names read, sorted as the lists show them (after finished()):
    // the files (and links, whose kind is not asked), and the directories
    // without "." and "..".
    NameList takeFiles() { return std::exchange(m_files, {}); }
    NameList takeSubDirectories() { return std::exchange(m_subDirectories, {}); }

signals:
    void finished();

private:
    struct Sorting;
    struct Names;

    void makeRoom();
    void readSlice();
    void keep(const sys::TSearchRec &entry);
    void handSliceToWorker();
    void finishReading();
    void takeSorted(const std::shared_ptr<Sorting> &sorting, const std::shared_ptr<Names> &sorted);

    int m_sliceSize = DefaultSliceSize;
    sys::FileSearch m_search{sys::Stamps::Skip};
    sys::TSearchRec m_entry;
    NameList m_files;
    NameList m_subDirectories;
    QTimer m_nextSlice;
    QThreadPool *m_sortPool; // one worker, which sorts the slices in the order read
    std::shared_ptr<Sorting> m_sorting; // the names being sorted on the worker
};

} // namespace widgets
