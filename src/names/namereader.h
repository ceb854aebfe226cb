// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the names of one folder for the lists. The folder is opened and read
// on a thread of its own, so that a volume that stops answering never holds
// the window, and so that a folder of millions of entries (most of them
// hidden, say) is read while the window goes on. A folder that answers at
// once (a local disk) is read before the call returns. The names of a
// larger folder are sorted on a worker thread, each slice while the next is
// read. One reading gives both lists their names: the visible files and the
// visible sub-directories. Nothing stays open once the reading has ended.
#pragma once

#include "names/namelist.h"
#include "sys/findfile.h"
#include "sys/folderhandle.h"
#include "sys/volumerequest.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

class QThreadPool;

namespace names {

class NameReader : public QObject
{
    Q_OBJECT
public:
    // Entries looked at in one slice: about 10 ms of work on a busy machine.
    static constexpr int DefaultSliceSize = 8192;

    // `sliceSize`: the entries looked at in one slice.
    explicit NameReader(QObject *parent = nullptr, int sliceSize = DefaultSliceSize);
    ~NameReader() override;

    // The boundary its readings cross, shared with the other controls of a
    // window, so that a folder stuck on its volume is not read again by any
    // of them; given before the first reading (until then, one of its own).
    void setBoundary(const sys::VolumeBoundary &boundary) { m_boundary = boundary; }

    // Starts reading the folder at a drive path of `drives`, dropping any reading under
    // way: opened() or failed() follows, and after opened() finished(). When
    // the volume answers at once, they come before the call returns. A path
    // on no drive fails at once. Hidden and system entries are left out.
    void readDirectory(const sys::DriveTable &drives, const QByteArray &directory);
    // Drops the reading under way: nothing more follows.
    void cancel();
    bool isReading() const { return m_reading || m_sorting; }

    // The folder the last reading opened (after opened()): where it is and
    // which folder it was.
    const sys::ListedFolder &listed() const { return m_listed; }

    // The names read, sorted as the lists show them (after finished()):
    // the files (and links, whose kind is not asked), and the directories
    // without "." and "..". The links among the files come apart too, in
    // the order read, so that the lists can ask where they lead.
    NameList takeFiles() { return std::exchange(m_files, {}); }
    NameList takeSubDirectories() { return std::exchange(m_subDirectories, {}); }
    QList<QByteArray> takeLinks() { return std::exchange(m_links, {}); }

signals:
    void opened();
    // The folder could not be opened or listed, or its volume did not
    // answer within the time limit; the reading has ended.
    void failed(const std::exception_ptr &failure);
    void finished();

private:
    struct Reading;
    struct Sorting;
    struct Names;

    static void readInSlices(const std::shared_ptr<Reading> &reading, const sys::FolderLocation &location,
                             int sliceSize);
    static void post(Reading &reading, const std::function<void()> &put);
    void startReading(const sys::FolderLocation &location);
    void takeWhatCame();
    void takeSlice(Names slice, bool last);
    void fail(const std::exception_ptr &failure);
    void giveUpOnSilence();
    void handSliceToWorker();
    void finishReading();
    void takeSorted(const std::shared_ptr<Sorting> &sorting, const std::shared_ptr<Names> &sorted);

    const int m_sliceSize;
    sys::VolumeBoundary m_boundary;
    sys::ListedFolder m_listed;
    NameList m_files;
    NameList m_subDirectories;
    QList<QByteArray> m_links;
    std::shared_ptr<Reading> m_reading; // the reading under way, shared with its thread
    QTimer m_silence; // fails a reading whose volume stopped answering
    QThreadPool *m_sortPool; // one worker, which sorts the slices in the order read
    std::shared_ptr<Sorting> m_sorting; // the names being sorted on the worker
};

} // namespace names
