#include "widgets/filelistbox.h"

#include "sys/displayname.h"
#include "sys/drives.h"
#include "sys/findfile.h"
#include "widgets/glyphs.h"
#include "widgets/namesort.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace widgets {

namespace {

bool isExecutable(const QByteArray &name)
{
    const QByteArray lower = name.right(4).toLower();
    return lower == ".exe" || lower == ".com" || lower == ".bat" || lower == ".pif";
}

QList<QByteArray> listFiles(const QByteArray &directory)
{
    QList<QByteArray> names;
    sys::FileSearch search(sys::Stamps::Skip);
    sys::TSearchRec entry;
    // No special attribute in the mask: directories, hidden and system entries stay out.
    for (bool found = search.findFirst(sys::childPath(directory, "*.*"), 0, entry); found;
         found = search.findNext(entry))
        names.append(entry.Name);
    return names;
}

} // namespace

void FileNamesModel::setNames(QList<QByteArray> names)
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
    const QByteArray &name = m_names[index.row()];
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

FileListBox::FileListBox(QWidget *parent) : QListView(parent), m_model(new FileNamesModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    const int row = selectedRow();
    if (row < 0 || m_directory.isEmpty())
        return {};
    return sys::childPath(m_directory, m_model->nameAt(row));
}

void FileListBox::readAgain()
{
    readDirectory();
}

int FileListBox::count() const
{
    return m_model->rowCount();
}

QString FileListBox::itemText(int row) const
{
    return m_model->index(row).data().toString();
}

int FileListBox::rowOf(const QString &text) const
{
    const QModelIndexList found = m_model->match(m_model->index(0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    return found.isEmpty() ? -1 : found.first().row();
}

int FileListBox::currentRow() const
{
    return currentIndex().row();
}

void FileListBox::setCurrentRow(int row)
{
    setCurrentIndex(m_model->index(row));
}

void FileListBox::readDirectory()
{
    QList<QByteArray> names = listFiles(m_directory);
    sortNamesWithoutCase(names);
    m_model->setNames(std::move(names));
    showSelectionInEdit();
    emit fileChanged();
}

int FileListBox::selectedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void FileListBox::showSelectionInEdit()
{
    if (!m_fileEdit)
        return;
    const int row = selectedRow();
    m_fileEdit->setText(row >= 0 ? itemText(row) : mask());
    m_fileEdit->selectAll();
}

void FileListBox::afterUserSelection(int previousRow, bool clicked)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (clicked || row != previousRow)
        emit fileClicked();
    if (row != previousRow) {
        showSelectionInEdit();
        emit fileChanged();
    }
}

void FileListBox::mousePressEvent(QMouseEvent *event)
{
    const int previousRow = selectedRow();
    const bool onItem = indexAt(event->position().toPoint()).isValid();
    QListView::mousePressEvent(event);
    if (onItem)
        afterUserSelection(previousRow, true);
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    const int previousRow = selectedRow();
    QListView::keyPressEvent(event);
    afterUserSelection(previousRow, false);
}

} // namespace widgets
