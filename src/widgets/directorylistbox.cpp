// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/directorylistbox.h"

#include "names/namereader.h"
#include "names/namesort.h"
#include "sys/displayname.h"
#include "sys/drives.h"
#include "sys/findfile.h"
#include "widgets/filelistbox.h"
#include "widgets/glyphs.h"
#include "widgets/rowdelegate.h"

#include <QEvent>
#include <QLabel>

namespace widgets {

namespace {

using Lines = DirectoryLinesModel;
// Shows a place in a drive as one flat list: the lines of the path from the root to the current
// folder, then its subfolders one step deeper. setDirectory notes the wanted folder in m_entering
// and starts a reading; folderOpened then makes it m_directory and rebuilds the path lines, while
// folderFailed drops it and reads the old folder again. The subfolder names come separately, from
// the box's own reader or, after setFileList, from the file list, which then reads for both.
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
        // Moves only the left edge, so the row also gets narrower: level 2 starts at 16 pixels,
        // and level 6 and all deeper ones at 48.
        shifted.rect.adjust(std::min(index.data(Lines::IndentRole).toInt(), DeepestIndentedLevel) * IndentStep, 0, 0,
                            0);
        RowDelegate::paint(painter, shifted, index);
    }
};

// "C:\a\b" -> {"C:\", "C:\a", "C:\a\b"}
QList<QByteArray> pathLinesOf(const QByteArray &directory)
{
    QList<QByteArray> lines{sys::driveRoot(directory)};
    const QList<QByteArray> names = directory.mid(3).split('\\');
    QByteArray path = directory.left(2);
    for (const QByteArray &name : names) {
        // For the root itself, what follows "C:\" is empty and splits into one empty name;
        // skipping it leaves the root as the only line.
        if (name.isEmpty())
            continue;
        path += '\\' + name;
        lines.append(path);
    }
    return lines;
}

} // namespace

void DirectoryLinesModel::setPath(const QByteArray &directory)
{
    beginResetModel();
    m_pathLines = pathLinesOf(directory);
    m_pathTexts.clear();
    for (qsizetype i = 0; i < m_pathLines.size(); ++i) {
        // The root has no file name to extract, so its whole text is shown, in lower case: "C:\"
        // reads "c:\".
        const QByteArray name = i == 0 ? m_pathLines[0].toLower() : sys::extractFileName(m_pathLines[i]);
        m_pathTexts.append(sys::displayName(name));
    }
    // The old folder's subfolders must not show below the new path. Names for the new folder
    // therefore have to be set after this call, or they are lost here.
    m_names.clear();
    endResetModel();
}

// The lines of the path stay, and with them the current line.
void DirectoryLinesModel::setSubDirectories(names::NameList names, QHash<QByteArray, QByteArray> links)
{
    // Taken before the names are compared, since the same names may now lead to other folders.
    m_links = std::move(links);
    // Equal names leave the rows alone, and so the highlight and the scroll position too.
    if (names == m_names)
        return;
    const int first = int(m_pathLines.size());
    if (!m_names.isEmpty()) {
        // The last row is inclusive: with 3 path lines and 4 names, rows 3 to 6 go. An empty list
        // would put the end before the start, hence the test above.
        beginRemoveRows(QModelIndex(), first, first + int(m_names.size()) - 1);
        m_names.clear();
        endRemoveRows();
    }
    if (names.isEmpty())
        return;
    beginInsertRows(QModelIndex(), first, first + int(names.size()) - 1);
    m_names = std::move(names);
    endInsertRows();
}

void DirectoryLinesModel::addLinkedFolders(const QHash<QByteArray, QByteArray> &links)
{
    QList<QByteArray> all = m_names.toList();
    QHash<QByteArray, QByteArray> allLinks = m_links;
    for (auto link = links.cbegin(); link != links.cend(); ++link) {
        // A link known from before already has its name in the list; only its target is replaced,
        // so the name does not appear twice.
        if (!allLinks.contains(link.key()))
            all.append(link.key());
        allLinks.insert(link.key(), link.value());
    }
    names::NameList sorted(all);
    names::sortNamesWithoutCase(sorted);
    setSubDirectories(std::move(sorted), std::move(allLinks));
}

QByteArray DirectoryLinesModel::folderOfSubDirectory(const QByteArray &directory, qsizetype index) const
{
    const QByteArray name = m_names.at(index).toByteArray();
    // A linked folder opens at the target of its link, any other one at its name below the
    // directory.
    return m_links.value(name, sys::childPath(directory, name));
}

int DirectoryLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pathLines.size() + m_names.size());
}

QVariant DirectoryLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const qsizetype row = index.row();
    const qsizetype depth = m_pathLines.size();
    // "C:\a\b" has depth 3: rows 0 to 2 are path lines, and row 3 is the first subfolder,
    // m_names.at(0).
    const bool isPathLine = row < depth;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return isPathLine ? m_pathTexts[row] : sys::displayEntryName(m_names.at(row - depth).toByteArray());
    case Qt::DecorationRole:
        if (!isPathLine)
            return m_links.contains(m_names.at(row - depth).toByteArray()) ? glyphs::linkedFolder()
                                                                           : glyphs::closedFolder();
        return row == depth - 1 ? glyphs::currentFolder() : glyphs::openFolder();
    case NameRole:
        // Path lines give no name. The handler in setFileList relies on this to tell a highlighted
        // subfolder from a line of the path.
        return isPathLine ? QVariant() : QVariant(m_names.at(row - depth).toByteArray());
    case IndentRole:
        // Subfolders share one indent, a step deeper than the current folder: at depth 3 the
        // current folder has 2 and they have 3.
        return int(isPathLine ? row : depth);
    default:
        return {};
    }
}

DirectoryListBox::DirectoryListBox(QWidget *parent, int readSliceSize)
    : RowListView(parent), m_model(new DirectoryLinesModel(this)), m_reader(new names::NameReader(this, readSliceSize))
{
    setModel(m_model);
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    // A name too long for its row loses its middle, and shows whole as the row's tooltip.
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The three connections to the reader serve a box that reads for itself; setFileList cuts them
    // again.
    connect(m_reader, &names::NameReader::finished, this,
            [this] { m_model->setSubDirectories(m_reader->takeSubDirectories()); });
    connect(m_reader, &names::NameReader::opened, this, &DirectoryListBox::folderOpened);
    connect(m_reader, &names::NameReader::failed, this, &DirectoryListBox::folderFailed);
    connect(this, &QListView::activated, this, [this](const QModelIndex &index) {
        // A directory that cannot be entered leaves the list as it was, its highlight included.
        try {
            openRow(index.row());
        } catch (...) {
            // The last path line is the current folder, so the highlight returns there from the
            // row that could not be opened.
            setCurrentRow(int(m_model->pathLines().size()) - 1);
            emit failed(std::current_exception());
        }
    });
}

void DirectoryListBox::setBoundary(const sys::VolumeBoundary &boundary)
{
    m_reader->setBoundary(boundary);
}

void DirectoryListBox::setFileList(FileListBox *fileList)
{
    m_fileList = fileList;
    connect(fileList, &FileListBox::subDirectoriesRead, this, [this] {
        // A folder read again keeps the line the user highlighted, where it still is.
        const QVariant highlighted = currentIndex().data(DirectoryLinesModel::NameRole);
        // Replacing the rows can lose the current index, which is why the highlighted name was
        // fetched before this.
        m_model->setSubDirectories(m_fileList->takeSubDirectories());
        // While a change of folder is pending, the old highlight is not looked up among the new
        // names.
        if (highlighted.isValid() && m_entering.isEmpty()) {
            // The search can start at row 0, as the path lines have no name that could match.
            const QModelIndexList found =
                m_model->match(m_model->index(0, 0), DirectoryLinesModel::NameRole, highlighted, 1, Qt::MatchExactly);
            if (!found.isEmpty())
                setCurrentIndex(found.first());
        }
    });
    connect(fileList, &FileListBox::linkedFoldersFound, this,
            [this] { m_model->addLinkedFolders(m_fileList->linkedFolders()); });
    disconnect(m_reader, nullptr, this, nullptr); // the file list reads for both
    connect(fileList, &FileListBox::folderOpened, this, &DirectoryListBox::folderOpened);
    connect(fileList, &FileListBox::folderFailed, this, &DirectoryListBox::folderFailed);
}

void DirectoryListBox::setDirLabel(QLabel *label)
{
    m_dirLabel = label;
    label->installEventFilter(this);
    updateLabel();
}

// A label made wider or narrower (the window resized) shortens the path anew.
bool DirectoryListBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dirLabel && event->type() == QEvent::Resize)
        updateLabel();
    return RowListView::eventFilter(watched, event);
}

void DirectoryListBox::setDirectory(const QByteArray &requested)
{
    const QByteArray directory = sys::withoutTrailingSeparator(requested);
    // Asking for the folder already shown does nothing, unless another one is being entered: then
    // the request goes on and replaces the pending one.
    if (directory.compare(m_directory) == 0 && m_entering.isEmpty())
        return;
    // Must come before the reading starts: the answer may arrive within startReading, and
    // folderOpened and folderFailed ignore it while m_entering is empty.
    setEntering(directory);
    m_quickFailure = nullptr;
    // While this is set, folderFailed stores a failure in m_quickFailure instead of emitting it. A
    // failure that comes during the call is thrown to the caller below; a later one goes out
    // through the failed signal.
    m_answerAwaitedHere = true;
    startReading(directory);
    m_answerAwaitedHere = false;
    if (const std::exception_ptr failure = std::exchange(m_quickFailure, nullptr))
        std::rethrow_exception(failure);
}

void DirectoryListBox::startReading(const QByteArray &directory)
{
    if (m_fileList)
        m_fileList->setDirectory(directory);
    else
        m_reader->readDirectory(m_drives, directory);
}

// The folder being changed to answered: the change takes effect. A folder
// read again (after a command) changes nothing here.
void DirectoryListBox::folderOpened()
{
    if (m_entering.isEmpty())
        return;
    m_directory = m_entering;
    setEntering({});
    showDirectory();
    updateLabel();
    emit directoryChanged();
}

// The folder being changed to failed: the list stays where it was, and the
// file list shows its folder's files again.
void DirectoryListBox::folderFailed(const std::exception_ptr &failure)
{
    if (m_entering.isEmpty())
        return; // the folder shown, read again, is gone: its lists are empty
    // Cleared before the old folder is read again, or its answer would be taken by folderOpened
    // for that of the folder that failed.
    setEntering({});
    if (m_answerAwaitedHere)
        m_quickFailure = failure;
    // Empty until a first folder has opened; then there is nothing to go back to.
    if (!m_directory.isEmpty())
        startReading(m_directory);
    if (!m_answerAwaitedHere)
        emit failed(failure);
}

void DirectoryListBox::setEntering(const QByteArray &directory)
{
    const bool wasWaiting = isWaiting();
    m_entering = directory;
    // Compared before and after, so that listeners hear only of real changes of the waiting state.
    if (wasWaiting != isWaiting())
        emit waitingChanged();
}

QByteArray DirectoryListBox::directoryOfRow(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const QList<QByteArray> &pathLines = m_model->pathLines();
    if (row < pathLines.size())
        return pathLines[row];
    // With 3 path lines, row 4 is the subfolder at index 1.
    return m_model->folderOfSubDirectory(m_directory, row - pathLines.size());
}

bool DirectoryListBox::isReading() const
{
    return m_fileList ? m_fileList->isReading() : m_reader->isReading();
}

void DirectoryListBox::openRow(int row)
{
    const QByteArray target = directoryOfRow(row);
    // A row outside the list gives an empty path, which is ignored.
    if (!target.isEmpty())
        setDirectory(target);
}

void DirectoryListBox::showDirectory()
{
    m_model->setPath(m_directory);
    // setPath resets the model, which drops the current row, so the current folder's line is
    // highlighted anew.
    setCurrentRow(int(m_model->pathLines().size()) - 1);
}

void DirectoryListBox::updateLabel()
{
    // There is no label until setDirLabel is called, and a change of folder before that must still
    // work.
    if (m_dirLabel)
        m_dirLabel->setText(minimizedPath(sys::displayName(m_directory), *m_dirLabel, m_dirLabel->width()));
}

QString minimizedPath(const QString &path, const QLabel &label, int width)
{
    const QFontMetrics metrics(label.font());
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // The path must begin with a three-character root such as "C:\", which is kept whatever else
    // is dropped.
    const QString root = path.left(3);
    QStringList names = path.mid(3).split(u'\\');
    while (names.size() > 1) {
        // Names go from the front, nearest the root: "C:\a\b\c" is tried as "C:\...\b\c", then as
        // "C:\...\c", and the first that fits is taken.
        names.removeFirst();
        QString shortened = root + QStringLiteral("...\\") + names.join(u'\\');
        if (metrics.horizontalAdvance(shortened) <= width)
            return shortened;
    }
    // Reached when even the last name alone is too wide, or the path has just one name; its end is
    // then cut to the width.
    return metrics.elidedText(root + QStringLiteral("...\\") + names.join(u'\\'), Qt::ElideRight, width);
}

} // namespace widgets
