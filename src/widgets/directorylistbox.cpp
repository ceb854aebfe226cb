#include "widgets/directorylistbox.h"

#include "sys/currentdir.h"
#include "sys/displayname.h"
#include "sys/drives.h"
#include "sys/findfile.h"
#include "widgets/filelistbox.h"
#include "widgets/glyphs.h"
#include "widgets/namesort.h"
#include "widgets/rowdelegate.h"

#include <QLabel>

namespace widgets {

namespace {

constexpr int NameRole = Qt::UserRole;
constexpr int IndentRole = Qt::UserRole + 1;
constexpr int IndentStep = 8;
// Deeper lines are indented no further, so that in a deep folder the
// current folder's name still shows beside its glyph.
constexpr int DeepestIndentedLevel = 6;

// Draws each line indented by its depth, the way a tree of folders reads.
class IndentDelegate : public RowDelegate
{
public:
    using RowDelegate::RowDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted = option;
        shifted.rect.adjust(std::min(index.data(IndentRole).toInt(), DeepestIndentedLevel) * IndentStep, 0, 0, 0);
        RowDelegate::paint(painter, shifted, index);
    }
};

QList<QByteArray> subDirectories(const QByteArray &directory)
{
    QList<QByteArray> names;
    sys::FileSearch search(sys::Stamps::Skip);
    sys::TSearchRec entry;
    // Only the directory bit: hidden and system directories stay out.
    for (bool found = search.findFirst(sys::childPath(directory, "*.*"), sys::attr::Directory, entry); found;
         found = search.findNext(entry)) {
        if ((entry.Attr & sys::attr::Directory) && entry.Name != "." && entry.Name != "..")
            names.append(entry.Name);
    }
    sortNamesWithoutCase(names);
    return names;
}

// "C:\a\b" -> {"C:\", "C:\a", "C:\a\b"}
QList<QByteArray> pathLinesOf(const QByteArray &directory)
{
    QList<QByteArray> lines{sys::driveRoot(directory)};
    const QList<QByteArray> names = directory.mid(3).split('\\');
    QByteArray path = directory.left(2);
    for (const QByteArray &name : names) {
        if (name.isEmpty())
            continue;
        path += '\\' + name;
        lines.append(path);
    }
    return lines;
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget *parent) : QListWidget(parent)
{
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // A directory that cannot be entered leaves the list as it was, its highlight included.
        try {
            openRow(row(item));
        } catch (...) {
            setCurrentRow(int(m_pathLines.size()) - 1);
            emit failed(std::current_exception());
        }
    });
}

void DirectoryListBox::setFileList(FileListBox *fileList)
{
    m_fileList = fileList;
}

void DirectoryListBox::setDirLabel(QLabel *label)
{
    m_dirLabel = label;
    updateLabel();
}

void DirectoryListBox::setDirectory(const QByteArray &requested)
{
    const QByteArray directory = sys::withoutTrailingSeparator(requested);
    if (directory.compare(m_directory) == 0)
        return;
    sys::checkDirectoryListable(directory);
    sys::setCurrentDirectory(directory);
    m_directory = directory;
    showDirectory();
    if (m_fileList)
        m_fileList->setDirectory(m_directory);
    updateLabel();
    emit directoryChanged();
}

QByteArray DirectoryListBox::directoryOfRow(int row) const
{
    if (row < 0 || row >= count())
        return {};
    if (row < m_pathLines.size())
        return m_pathLines[row];
    return sys::childPath(m_directory, item(row)->data(NameRole).toByteArray());
}

void DirectoryListBox::openRow(int row)
{
    const QByteArray target = directoryOfRow(row);
    if (!target.isEmpty())
        setDirectory(target);
}

void DirectoryListBox::showDirectory()
{
    setUpdatesEnabled(false);
    clear();
    m_pathLines = pathLinesOf(m_directory);
    for (qsizetype i = 0; i < m_pathLines.size(); ++i) {
        const bool isCurrent = i == m_pathLines.size() - 1;
        const QByteArray name = i == 0 ? m_pathLines[0].toLower() : sys::extractFileName(m_pathLines[i]);
        auto *line =
            new QListWidgetItem(isCurrent ? glyphs::currentFolder() : glyphs::openFolder(), sys::displayName(name));
        line->setData(IndentRole, int(i));
        addItem(line);
    }
    const int depth = int(m_pathLines.size());
    for (const QByteArray &name : subDirectories(m_directory)) {
        auto *line = new QListWidgetItem(glyphs::closedFolder(), sys::displayName(name));
        line->setData(NameRole, name);
        line->setData(IndentRole, depth);
        addItem(line);
    }
    setCurrentRow(int(m_pathLines.size()) - 1);
    setUpdatesEnabled(true);
}

void DirectoryListBox::updateLabel()
{
    if (m_dirLabel)
        m_dirLabel->setText(minimizedPath(sys::displayName(m_directory), *m_dirLabel, m_dirLabel->width()));
}

QString minimizedPath(const QString &path, const QLabel &label, int width)
{
    const QFontMetrics metrics(label.font());
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QString root = path.left(3);
    QStringList names = path.mid(3).split(u'\\');
    while (names.size() > 1) {
        names.removeFirst();
        QString shortened = root + QStringLiteral("...\\") + names.join(u'\\');
        if (metrics.horizontalAdvance(shortened) <= width)
            return shortened;
    }
    return metrics.elidedText(root + QStringLiteral("...\\") + names.join(u'\\'), Qt::ElideRight, width);
}

} // namespace widgets
