// SPDX-License-Identifier: GPL-3.0-or-later
// The directory list: the path of the current directory line by line, then
// its sub-directories. Opening a line (double-click or Enter) changes to it;
// every change makes the linked file list read it, updates the linked label
// and emits directoryChanged. The process's current directory stays where it
// is: a shown folder is never held, so that its volume can be unmounted.
//
// A change takes effect once the folder has been opened. On a volume that
// answers at once that is before setDirectory returns; on a slower one the
// list stays where it was until the folder answers (waiting() is true
// meanwhile), and a failure then is reported by failed().
//
// It keeps each sub-directory's name as bytes and makes the shown text only
// for the rows on screen, so that a folder of hundreds of thousands of
// sub-directories shows quickly and in little memory. A folder too large to
// read at once is read in slices from the event loop: its path lines show at
// once, its sub-directories when the whole folder is read. With a file list
// linked, the folder is read once, by the file list, for both lists; each
// time the file list reads it again, the sub-directories shown follow.
#pragma once

#include "names/namelist.h"
#include "names/namereader.h"
#include "sys/drives.h"
#include "widgets/rowlistview.h"
#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>

#include <exception>

class QLabel;

namespace widgets {

class FileListBox;

// The lines of the directory list: the path of the current directory, one
// line per folder from the drive root down, then its sub-directories.
class DirectoryLinesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int NameRole = Qt::UserRole; // a sub-directory's name as bytes
    static constexpr int IndentRole = Qt::UserRole + 1; // the line's depth

    using QAbstractListModel::QAbstractListModel;
    // Shows the path lines of `directory` ("C:\a\b": "C:\", "C:\a", "C:\a\b") and no sub-directory.
    void setPath(const QByteArray &directory);
    // Shows these sub-directories' lines in place of those shown before;
    // the links among them lead to folders elsewhere (name -> drive path).
    void setSubDirectories(names::NameList names, QHash<QByteArray, QByteArray> links = {});
    // Adds links that lead to folders to the sub-directories shown, in their order.
    void addLinkedFolders(const QHash<QByteArray, QByteArray> &links);
    // The drive path of the folder a sub-directory's line leads to: its own
    // path, or, for a link, the real path of the folder it leads to.
    QByteArray folderOfSubDirectory(const QByteArray &directory, qsizetype index) const;
    const QList<QByteArray> &pathLines() const { return m_pathLines; }
    QByteArray subDirectoryAt(qsizetype index) const { return m_names.at(index).toByteArray(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<QByteArray> m_pathLines;
    QList<QString> m_pathTexts;
    names::NameList m_names;
    QHash<QByteArray, QByteArray> m_links; // the sub-directories that are links, and where they lead
};

class DirectoryListBox : public RowListView
{
    Q_OBJECT
public:
    // `readSliceSize`: the entries of a folder read in one turn of the event loop.
    explicit DirectoryListBox(QWidget *parent = nullptr, int readSliceSize = names::NameReader::DefaultSliceSize);

    // Set once, before the first directory: the boundary its readings cross
    // (until then, one of its own), the window's.
    void setBoundary(const sys::VolumeBoundary &boundary);
    // Set once, before the first directory.
    void setDrives(const sys::DriveTable &drives) { m_drives = drives; }
    void setFileList(FileListBox *fileList);
    void setDirLabel(QLabel *label);

    // The current directory as a full drive path: "C:\" at a root, else "C:\a\b".
    QByteArray directory() const { return m_directory; }
    // Changes to another directory; nothing happens when it is the current
    // one. Throws the platform's input-output error when it cannot be
    // entered and says so at once, and then nothing changes.
    void setDirectory(const QByteArray &directory);
    // Whether a change waits for its folder's volume to answer.
    bool isWaiting() const { return !m_entering.isEmpty(); }
    // The directory a change waits for, while it does; else empty.
    QByteArray enteringDirectory() const { return m_entering; }

    // The directory of the line at `row`.
    QByteArray directoryOfRow(int row) const;

    // Whether a large folder's sub-directories are still being read.
    bool isReading() const;

signals:
    void directoryChanged();
    // Opening a line failed (the folder vanished or cannot be listed), or a
    // change that waited for its volume did; the list stays where it was.
    void failed(const std::exception_ptr &failure);
    // A change started or stopped waiting for its folder's volume.
    void waitingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startReading(const QByteArray &directory);
    void folderOpened();
    void folderFailed(const std::exception_ptr &failure);
    void setEntering(const QByteArray &directory);
    void openRow(int row);
    void showDirectory();
    void updateLabel();

    sys::DriveTable m_drives;
    QByteArray m_directory;
    QByteArray m_entering; // the directory being changed to, until its folder answers
    bool m_answerAwaitedHere = false; // setDirectory is waiting for the quick answer
    std::exception_ptr m_quickFailure; // a failure that came within the quick answer
    DirectoryLinesModel *m_model;
    names::NameReader *m_reader;
    FileListBox *m_fileList = nullptr;
    QLabel *m_dirLabel = nullptr;
};

// The path shortened to fit `width` pixels of `label`, "...\" standing in for leading directories.
QString minimizedPath(const QString &path, const QLabel &label, int width);

} // namespace widgets
