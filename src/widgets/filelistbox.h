// SPDX-License-Identifier: GPL-3.0-or-later
// The file list: the visible files of one directory, sorted without regard
// to case, each with a glyph for its kind. It keeps each name as bytes and
// makes the shown text only for the rows on screen, so that directories of
// many thousands of files show quickly. A folder too large to read at once
// is read in slices from the event loop; until it is read the list is empty.
//
// Whatever changes the selection (a click, a drag, a control-click that
// deselects, the keyboard, a program) is followed at once and in one order:
// the click event, then the name box, then the change event.
//
// FileName() keeps the name the window's design gives the selected file's
// path. The window's handlers do not read it directly: they read
// fileInNameBox(), which gives FileName() only while the name box still
// shows the selected file. Every other member is named for what it does.
#pragma once

#include "sys/drives.h"
#include "sys/findfile.h"
#include "sys/folderhandle.h"
#include "sys/volumerequest.h"

#include <exception>
#include <optional>

#include "names/namelist.h"
#include "names/namereader.h"
#include "widgets/rowlistview.h"
#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QSet>

class QLineEdit;

namespace widgets {

// The names of one directory's files, as the list shows them.
class FileNamesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int NameRole = Qt::UserRole; // the name's bytes

    using QAbstractListModel::QAbstractListModel;
    // Shows these names; those in `links` are links (to a file, or to
    // what did not answer) and have a glyph of their own.
    void setNames(names::NameList names, QSet<QByteArray> links);
    // Takes these names out of the list, the others keeping their order.
    void removeNames(const QSet<QByteArray> &gone);
    QByteArray nameAt(int row) const { return m_names.at(row).toByteArray(); }
    int rowOf(const QByteArray &name) const;
    bool isLink(const QByteArray &name) const { return m_links.contains(name); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    names::NameList m_names;
    QSet<QByteArray> m_links;
};

class FileListBox : public RowListView
{
    Q_OBJECT
public:
    // `readSliceSize`: the entries of a folder read in one turn of the event loop.
    explicit FileListBox(QWidget *parent = nullptr, int readSliceSize = names::NameReader::DefaultSliceSize);

    // The drives its directories are on; set once, before the first directory.
    void setDrives(const sys::DriveTable &drives) { m_drives = drives; }
    // The boundary its requests cross, the window's: given before the first
    // directory (until then, one of its own).
    void setBoundary(const sys::VolumeBoundary &boundary);
    // The name box that shows the selected file's name, or the mask when none.
    void setFileEdit(QLineEdit *edit);
    // Reads a directory (a drive path).
    void setDirectory(const QByteArray &directory);
    QByteArray directory() const { return m_directory; }
    QString mask() const { return QStringLiteral("*.*"); }
    // The folder whose files are listed: where it is and which folder it was,
    // so that Delete and Rename act in it and nowhere else. Nothing is held
    // open on its volume.
    const sys::ListedFolder &folder() const { return m_listed; }

    // The full drive path of the selected file, or empty when none is selected.
    QByteArray FileName() const;
    // The sub-directories of the last reading (after subDirectoriesRead()),
    // handed over without a copy.
    names::NameList takeSubDirectories();
    // The selected file's name in the listed folder, or empty when none is selected.
    QByteArray selectedName() const;
    // Whether the selected entry is a link (to a file, or whose target did
    // not answer): Delete removes the link only.
    bool selectedIsLink() const;
    // The links of the folder that lead to folders, known once their
    // targets answered (linkedFoldersFound()): each name with the drive path
    // of the folder it leads to, at its real path. They are not files.
    const QHash<QByteArray, QByteArray> &linkedFolders() const { return m_linkedFolders; }
    // The full drive path of the file the name box names: the selected file
    // while the name box shows exactly its name; empty when nothing is
    // selected or the name box holds a text of the user's.
    QByteArray fileInNameBox() const;
    // Selects the file with this name as a user's click would (the events
    // follow): at once when its folder is read, else once the reading is
    // shown; nothing when it is not listed.
    void selectWhenRead(const QByteArray &name);
    // Reads the directory again; the selection is lost. (Not QWidget::update(), which repaints.)
    void readAgain();
    // Reads the directory again because it changed on the disk: the files
    // shown stay until the new reading replaces them, the selected file stays
    // selected and the name box is left alone, unless the file is gone.
    void refresh();
    // Whether a large folder is still being read (its files are not listed yet).
    bool isReading() const;

signals:
    // The user selected an entry with the mouse or the keyboard.
    void fileClicked();
    // The selection changed or the directory was read.
    void fileChanged();
    // The directory set was opened (its names follow), or could not be read:
    // it is gone, refused, or its volume did not answer within the time limit.
    void folderOpened();
    void folderFailed(const std::exception_ptr &failure);
    // The directory was read: its visible sub-directories, sorted, wait in
    // takeSubDirectories() for the directory list, so that a folder is read
    // once for both lists. Comes just before the files are shown.
    void subDirectoriesRead();
    // A refresh found the selected file still listed (selectionKept: it may
    // have changed) or gone (selectionGone: nothing is selected and the name
    // box shows the mask).
    void selectionKept();
    void selectionGone();
    // Some links of the folder lead to folders (linkedFolders()): they left
    // the file list and belong to the directory list.
    void linkedFoldersFound();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void readDirectory();
    void takeReading();
    void askWhereLinksLead(const QList<QByteArray> &links);
    void takeLinkedFolders(const QList<sys::LinkedFolder> &found);
    void showNames(names::NameList names, QSet<QByteArray> links);
    void showRefreshedNames(names::NameList names, QSet<QByteArray> links);
    int selectedRow() const;
    void followSelection();
    void keepSelectionInView();
    void showSelectionInEdit();

    FileNamesModel *m_model;
    names::NameReader *m_reader;
    sys::DriveTable m_drives;
    sys::VolumeBoundary m_boundary;
    QByteArray m_directory;
    sys::ListedFolder m_listed;
    QHash<QByteArray, QByteArray> m_linkedFolders;
    unsigned m_readingNumber = 0; // a reading's answers about its links are for it alone
    QLineEdit *m_fileEdit = nullptr;
    int m_shownRow = -1; // the selected row the name box and the events last followed
    int m_rowAtPress = -1;
    QByteArray m_selectWhenRead;
    // While a refresh reads: the file selected when it started (empty: none).
    std::optional<QByteArray> m_refreshing;
    bool m_reading = false;
};

} // namespace widgets
