#include "widgets/filelistbox.h"

#include "sys/findfile.h"
#include "widgets/glyphs.h"
#include "widgets/namesort.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace widgets {

namespace {

constexpr int NameRole = Qt::UserRole;

bool isExecutable(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    for (const char *extension : {".exe", ".com", ".bat", ".pif"}) {
        if (lower.endsWith(extension))
            return true;
    }
    return false;
}

QList<QByteArray> listFiles(const QByteArray &directory)
{
    QList<QByteArray> names;
    sys::FileSearch search;
    sys::TSearchRec entry;
    // No special attribute in the mask: directories, hidden and system entries stay out.
    const QByteArray pattern = (directory.endsWith('\\') ? directory : directory + '\\') + "*.*";
    for (bool found = search.findFirst(pattern, 0, entry); found; found = search.findNext(entry))
        names.append(entry.Name);
    return names;
}

} // namespace

FileListBox::FileListBox(QWidget *parent)
    : QListWidget(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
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
    const QListWidgetItem *item = currentItem();
    if (!item || !item->isSelected() || m_directory.isEmpty())
        return {};
    const QByteArray folder = m_directory.endsWith('\\') ? m_directory : m_directory + '\\';
    return folder + item->data(NameRole).toByteArray();
}

void FileListBox::Update()
{
    readDirectory();
}

void FileListBox::readDirectory()
{
    QList<QByteArray> names = listFiles(m_directory);
    sortNamesWithoutCase(names);
    setUpdatesEnabled(false);
    clear();
    for (const QByteArray &name : std::as_const(names)) {
        auto *item = new QListWidgetItem(isExecutable(name) ? glyphs::executableFile() : glyphs::file(),
                                         QString::fromUtf8(name));
        item->setData(NameRole, name);
        addItem(item);
    }
    setCurrentRow(-1);
    setUpdatesEnabled(true);
    showSelectionInEdit();
    emit fileChanged();
}

void FileListBox::showSelectionInEdit()
{
    if (!m_fileEdit)
        return;
    const QListWidgetItem *item = currentItem();
    m_fileEdit->setText(item && item->isSelected() ? item->text() : mask());
    m_fileEdit->selectAll();
}

void FileListBox::afterUserSelection(int previousRow, bool clicked)
{
    if (currentRow() < 0)
        return;
    if (clicked || currentRow() != previousRow)
        emit fileClicked();
    if (currentRow() != previousRow) {
        showSelectionInEdit();
        emit fileChanged();
    }
}

void FileListBox::mousePressEvent(QMouseEvent *event)
{
    const int previousRow = currentItem() && currentItem()->isSelected() ? currentRow() : -1;
    const bool onItem = itemAt(event->position().toPoint()) != nullptr;
    QListWidget::mousePressEvent(event);
    if (onItem)
        afterUserSelection(previousRow, true);
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    const int previousRow = currentItem() && currentItem()->isSelected() ? currentRow() : -1;
    QListWidget::keyPressEvent(event);
    afterUserSelection(previousRow, false);
}

} // namespace widgets
