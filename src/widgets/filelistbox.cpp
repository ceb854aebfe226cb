// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/filelistbox.h"

#include "names/namereader.h"
#include "sys/displayname.h"
#include "sys/drives.h"
#include "widgets/glyphs.h"
#include "widgets/rowdelegate.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <utility>

namespace widgets {

namespace {

bool isExecutable(const QByteArray &name)
{
    const QByteArray lower = name.right(4).toLower();
    return lower == ".exe" || lower == ".com" || lower == ".bat" || lower == ".pif";
}

} // namespace

void FileNamesModel::setNames(names::NameList names, QSet<QByteArray> links)
{
    beginResetModel();
    m_names = std::move(names);
    m_links = std::move(links);
    endResetModel();
}

void FileNamesModel::removeNames(const QSet<QByteArray> &gone)
{
    names::NameList kept;
    for (qsizetype row = 0; row < m_names.size(); ++row) {
        if (!gone.contains(m_names.at(row).toByteArray()))
            kept.append(m_names.at(row));
    }
    QSet<QByteArray> links = m_links;
    links.subtract(gone);
    setNames(std::move(kept), std::move(links));
}

int FileNamesModel::rowOf(const QByteArray &name) const
{
    for (qsizetype row = 0; row < m_names.size(); ++row) {
        if (m_names.at(row) == QByteArrayView(name))
            return int(row);
    }
    return -1;
}

int FileNamesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FileNamesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const QByteArray name = m_names.at(index.row()).toByteArray();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return sys::displayEntryName(name);
    case Qt::DecorationRole:
        if (m_links.contains(name))
            return glyphs::fileLink();
        return isExecutable(name) ? glyphs::executableFile() : glyphs::file();
    case NameRole:
        return name;
    default:
        return {};
    }
}

FileListBox::FileListBox(QWidget *parent, int readSliceSize)
    : RowListView(parent), m_model(new FileNamesModel(this)), m_reader(new names::NameReader(this, readSliceSize))
{
    connect(m_reader, &names::NameReader::opened, this, &FileListBox::folderOpened);
    connect(m_reader, &names::NameReader::failed, this, [this](const std::exception_ptr &failure) {
        m_refreshing.reset();
        showNames({}, {});
        m_selectWhenRead.clear();
        emit folderFailed(failure);
    });
    connect(m_reader, &names::NameReader::finished, this, &FileListBox::takeReading);
    setModel(m_model);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    // A name too long for its row loses its middle, and shows whole as the row's tooltip.
    setTextElideMode(Qt::ElideMiddle);
    // Long names are cut short rather than growing a scroll bar that would hide a row.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileListBox::followSelection);
}

void FileListBox::setBoundary(const sys::VolumeBoundary &boundary)
{
    m_boundary = boundary;
    m_reader->setBoundary(boundary);
}

void FileListBox::setFileEdit(QLineEdit *edit)
{
    m_fileEdit = edit;
}

void FileListBox::setDirectory(const QByteArray &directory)
{
    m_directory = directory;
    readDirectory();
}

QByteArray FileListBox::FileName() const
{
    const QByteArray name = selectedName();
    if (name.isEmpty() || m_directory.isEmpty())
        return {};
    return sys::childPath(m_directory, name);
}

names::NameList FileListBox::takeSubDirectories()
{
    return m_reader->takeSubDirectories();
}

QByteArray FileListBox::selectedName() const
{
    const int row = selectedRow();
    return row < 0 ? QByteArray() : m_model->nameAt(row);
}

bool FileListBox::selectedIsLink() const
{
    const QByteArray name = selectedName();
    return !name.isEmpty() && m_model->isLink(name);
}

QByteArray FileListBox::fileInNameBox() const
{
    const int row = selectedRow();
    if (row < 0 || (m_fileEdit && m_fileEdit->text() != itemText(row)))
        return {};
    return FileName();
}

void FileListBox::selectWhenRead(const QByteArray &name)
{
    if (m_listed.isKnown() && !isReading()) {
        if (const int row = m_model->rowOf(name); row >= 0)
            setCurrentRow(row);
        return;
    }
    m_selectWhenRead = name;
}

void FileListBox::readAgain()
{
    readDirectory();
}

bool FileListBox::isReading() const
{
    return m_reader->isReading();
}

void FileListBox::refresh()
{
    if (m_directory.isEmpty())
        return;
    m_refreshing = selectedName();
    ++m_readingNumber;
    m_reader->readDirectory(m_drives, m_directory);
}

void FileListBox::readDirectory()
{
    m_refreshing.reset();
    m_listed = {};
    m_linkedFolders.clear();
    ++m_readingNumber;
    m_reader->readDirectory(m_drives, m_directory);
    // A folder still being read shows no file, so that nothing is selected
    // (and deleted or renamed) by a name from the folder shown before.
    if (m_reader->isReading())
        showNames({}, {});
}

// The folder is read: both lists show it, its links as files, until the
// volume says which of them lead to folders.
void FileListBox::takeReading()
{
    m_listed = m_reader->listed();
    m_linkedFolders.clear();
    emit subDirectoriesRead();
    const QList<QByteArray> links = m_reader->takeLinks();
    if (m_refreshing)
        showRefreshedNames(m_reader->takeFiles(), QSet<QByteArray>(links.cbegin(), links.cend()));
    else
        showNames(m_reader->takeFiles(), QSet<QByteArray>(links.cbegin(), links.cend()));
    if (const QByteArray wanted = std::exchange(m_selectWhenRead, {}); !wanted.isEmpty())
        selectWhenRead(wanted);
    if (!links.isEmpty())
        askWhereLinksLead(links);
}

// Where links lead is asked through the volume boundary, since a target may
// be on a volume that does not answer: on a local disk the answer comes
// before the window is painted again.
void FileListBox::askWhereLinksLead(const QList<QByteArray> &links)
{
    const unsigned reading = m_readingNumber;
    m_boundary.askLater<QList<sys::LinkedFolder>>(
        sys::VolumeRequest::FollowLinks, m_listed.drivePath()[0], this,
        [listed = m_listed, links] { return sys::foldersBehindLinks(listed, links); },
        [this, reading](const sys::Reply<QList<sys::LinkedFolder>> &reply) {
            if (reading == m_readingNumber && reply.isAnswer())
                takeLinkedFolders(reply.get());
        });
}

void FileListBox::takeLinkedFolders(const QList<sys::LinkedFolder> &found)
{
    if (found.isEmpty())
        return;
    QSet<QByteArray> names;
    for (const sys::LinkedFolder &link : found) {
        m_linkedFolders.insert(link.name, m_drives.drivePath(link.target));
        names.insert(link.name);
    }
    const QByteArray selected = selectedName();
    m_reading = true;
    m_model->removeNames(names);
    m_reading = false;
    const int row = m_model->rowOf(selected);
    if (row >= 0) {
        // The file the user selected meanwhile stays selected, and nothing is said.
        m_shownRow = row;
        setCurrentRow(row);
    } else {
        m_shownRow = -1;
        showSelectionInEdit();
        emit fileChanged();
    }
    emit linkedFoldersFound();
}

void FileListBox::showNames(names::NameList names, QSet<QByteArray> links)
{
    m_reading = true;
    m_model->setNames(std::move(names), std::move(links));
    m_reading = false;
    m_shownRow = -1;
    showSelectionInEdit();
    emit fileChanged();
}

// The names as read again: the selected file stays selected (without a
// click: the user did not click) and the name box stays as it is; a file
// gone since leaves nothing selected, as a reading does.
void FileListBox::showRefreshedNames(names::NameList names, QSet<QByteArray> links)
{
    const QByteArray selected = *std::exchange(m_refreshing, std::nullopt);
    const QString nameBox = m_fileEdit ? m_fileEdit->text() : QString();
    const int scrolled = verticalScrollBar()->value();
    m_reading = true;
    m_model->setNames(std::move(names), std::move(links));
    verticalScrollBar()->setValue(scrolled);
    const int row = selected.isEmpty() ? -1 : m_model->rowOf(selected);
    if (row >= 0)
        setCurrentRow(row);
    m_reading = false;
    m_shownRow = row;
    if (!selected.isEmpty() && row < 0) {
        showSelectionInEdit();
        emit fileChanged();
        emit selectionGone();
        return;
    }
    if (m_fileEdit && m_fileEdit->text() != nameBox)
        m_fileEdit->setText(nameBox);
    emit fileChanged();
    if (row >= 0)
        emit selectionKept();
}

int FileListBox::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListBox::showSelectionInEdit()
{
    if (!m_fileEdit)
        return;
    const int row = selectedRow();
    m_fileEdit->setText(row >= 0 ? itemText(row) : mask());
    m_fileEdit->selectAll();
}

void FileListBox::followSelection()
{
    const int row = selectedRow();
    if (m_reading || row == m_shownRow)
        return;
    m_shownRow = row;
    keepSelectionInView();
    emit fileClicked();
    showSelectionInEdit();
    emit fileChanged();
}

// The selected row is the highlighted (current) row, and in view: the name
// box, the date lines and the commands follow a row the user can see. A
// drag that ends outside the list leaves the list scrolling on its own
// until the release, and a wheel turned while the button is held scrolls
// the selection away: both are brought back at the end of the gesture.
void FileListBox::keepSelectionInView()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QModelIndex index = model()->index(row, 0);
    if (currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

// A click on the selected file changes nothing but still counts as a click.
// It is known at the release: a press with Control on the selected file
// deselects it only then.
void FileListBox::mousePressEvent(QMouseEvent *event)
{
    m_rowAtPress = m_shownRow;
    QListView::mousePressEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool onItem = indexAt(event->position().toPoint()).isValid();
    QListView::mouseReleaseEvent(event);
    if (onItem && m_shownRow >= 0 && m_shownRow == m_rowAtPress)
        emit fileClicked();
    m_rowAtPress = -1;
    keepSelectionInView();
}

void FileListBox::wheelEvent(QWheelEvent *event)
{
    QListView::wheelEvent(event);
    if (event->buttons() != Qt::NoButton)
        keepSelectionInView();
}

// Qt puts the focus frame on the first row when the list gets the focus
// with nothing selected, and the first Down would then select the second
// row: with nothing selected the list keeps no current row, so that the
// first arrow key selects the first file.
void FileListBox::focusInEvent(QFocusEvent *event)
{
    const bool hadCurrent = currentIndex().isValid();
    RowListView::focusInEvent(event);
    if (!hadCurrent && selectedRow() < 0)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

} // namespace widgets
