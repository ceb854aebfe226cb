// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/filelistbox.h"

#include "names/namereader.h"
#include "sys/displayname.h"
#include "sys/drives.h"
#include "widgets/glyphs.h"
#include "widgets/rowdelegate.h"

#include <QLineEdit>
#include <QMouseEvent>

namespace widgets {

namespace {

bool isExecutable(const QByteArray &name)
{
    const QByteArray lower = name.right(4).toLower();
    return lower == ".exe" || lower == ".com" || lower == ".bat" || lower == ".pif";
}

} // namespace

void FileNamesModel::setNames(names::NameList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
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
        return sys::displayName(name);
    case Qt::DecorationRole:
        return isExecutable(name) ? glyphs::executableFile() : glyphs::file();
    case NameRole:
        return name;
    default:
        return {};
    }
}

FileListBox::FileListBox(QWidget *parent)
    : RowListView(parent), m_model(new FileNamesModel(this)), m_reader(new names::NameReader(this))
{
    connect(m_reader, &names::NameReader::opened, this, &FileListBox::folderOpened);
    connect(m_reader, &names::NameReader::failed, this, [this](const std::exception_ptr &failure) {
        showNames({});
        emit folderFailed(failure);
    });
    connect(m_reader, &names::NameReader::finished, this, [this] {
        m_listed = m_reader->listed();
        emit subDirectoriesRead();
        showNames(m_reader->takeFiles());
    });
    setModel(m_model);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    // Long names are cut short rather than growing a scroll bar that would hide a row.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileListBox::followSelection);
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

QByteArray FileListBox::fileInNameBox() const
{
    const int row = selectedRow();
    if (row < 0 || (m_fileEdit && m_fileEdit->text() != itemText(row)))
        return {};
    return FileName();
}

void FileListBox::readAgain()
{
    readDirectory();
}

bool FileListBox::isReading() const
{
    return m_reader->isReading();
}

void FileListBox::setReadSliceSize(int entries)
{
    m_reader->setSliceSize(entries);
}

void FileListBox::readDirectory()
{
    m_listed = {};
    m_reader->readDirectory(m_directory);
    // A folder still being read shows no file, so that nothing is selected
    // (and deleted or renamed) by a name from the folder shown before.
    if (m_reader->isReading())
        showNames({});
}

void FileListBox::showNames(names::NameList names)
{
    m_reading = true;
    m_model->setNames(std::move(names));
    m_reading = false;
    m_shownRow = -1;
    showSelectionInEdit();
    emit fileChanged();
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
    emit fileClicked();
    showSelectionInEdit();
    emit fileChanged();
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
}

// Qt puts the focus frame on the first row when the list gets the focus
// with nothing selected, and the first Down would then select the second
// row: with nothing selected the list keeps no current row, so that the
// first arrow key selects the first file.
void FileListBox::focusInEvent(QFocusEvent *event)
{
    const bool hadCurrent = currentIndex().isValid();
    QListView::focusInEvent(event);
    if (!hadCurrent && selectedRow() < 0)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

} // namespace widgets
