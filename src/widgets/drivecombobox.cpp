// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/drivecombobox.h"

#include "sys/displayname.h"
#include "sys/errors.h"
#include "sys/volumeprobes.h"
#include "widgets/directorylistbox.h"
#include "widgets/drivecomboboxaccessible.h"
#include "widgets/glyphs.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLocale>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace widgets {

namespace {

constexpr int PopupRowRole = Qt::UserRole + 1; // the open list's text of a row
constexpr int MountPointRole = Qt::UserRole + 2; // the drive's mount point, as bytes

// The open list's rows show the mount point after the entry's own text.
class PopupRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString row = index.data(PopupRowRole).toString();
        if (!row.isEmpty())
            option->text = row;
    }
};

} // namespace

DriveComboBox::DriveComboBox(QWidget *parent) : QComboBox(parent)
{
    // The selector's own accessible interface is known before anything asks
    // for one (setting the name below does): an interface made before it
    // would be Qt's combo box, which on Linux reads out the entry's text.
    static const bool announced = [] {
        QAccessible::installFactory(driveComboBoxAccessible);
        return true;
    }();
    Q_UNUSED(announced)
    setItemDelegate(new PopupRowDelegate(this));
    // Read out by screen readers in place of the entry's text ("c: []").
    setAccessibleName(QStringLiteral("Drive"));
    connect(this, &QComboBox::activated, this, [this](int index) {
        try {
            setDrive(char(itemData(index).toInt()));
        } catch (...) {
            // A drive that cannot be entered: the selector shows again the drive the lists are on.
            if (m_dirList && !m_dirList->directory().isEmpty())
                selectEntryOf(m_dirList->directory()[0]);
            emit failed(std::current_exception());
        }
    });
}

QString DriveComboBox::entryText(const sys::Drive &drive)
{
    QString letter = QString(QChar::fromLatin1(drive.letter)).toLower() + u':';
    const auto bracketed = [&] {
        return letter + QStringLiteral(" [") + QString::fromUtf8(drive.volumeName).toLower() + u']';
    };
    switch (drive.kind) {
    case sys::DriveKind::Removable:
        return letter;
    case sys::DriveKind::Network:
        return drive.connection.isEmpty() ? bracketed() : letter + u' ' + QString::fromUtf8(drive.connection).toLower();
    case sys::DriveKind::Fixed:
    case sys::DriveKind::CdRom:
    case sys::DriveKind::RamDisk:
        break;
    }
    return bracketed();
}

QString DriveComboBox::hintText(const sys::Drive &drive, const std::optional<sys::VolumeSize> &size, SizeAnswer answer)
{
    QStringList lines{sys::displayHostPath(drive.mountPoint)};
    if (!drive.fileSystem.isEmpty())
        lines << QStringLiteral("File system: ") + QString::fromUtf8(drive.fileSystem);
    if (answer == SizeAnswer::NotAnswering || drive.answer == sys::VolumeAnswer::NotAnswering) {
        lines << QStringLiteral("Not answering");
    } else if (size) {
        const QLocale locale;
        lines << QStringLiteral("Size: %1, %2 free")
                     .arg(locale.formattedDataSize(qint64(size->total)),
                          locale.formattedDataSize(qint64(size->available)));
    }
    return lines.join(u'\n');
}

QString DriveComboBox::popupRowText(const sys::Drive &drive)
{
    QString row = entryText(drive) + QStringLiteral("    ") + sys::displayHostPath(drive.mountPoint);
    if (drive.answer == sys::VolumeAnswer::NotAnswering)
        row += QStringLiteral("  (not answering)");
    return row;
}

// The hints show at once with what the drive table knows; the size follows
// when the volume answers, so that a dead mount never holds the window.
void DriveComboBox::fillDrives()
{
    clear();
    for (const sys::Drive &drive : m_drives.drives()) {
        addItem(glyphs::drive(drive.kind), entryText(drive), int(drive.letter));
        setItemData(count() - 1, hintText(drive, std::nullopt, SizeAnswer::Awaited), Qt::ToolTipRole);
        setItemData(count() - 1, popupRowText(drive), PopupRowRole);
        setItemData(count() - 1, drive.mountPoint, MountPointRole);
    }
    askSizes();
    fitPopupWidth();
}

// The open list is as wide as its widest row, mount point included.
void DriveComboBox::fitPopupWidth()
{
    const QFontMetrics metrics(view()->font());
    int widest = width();
    for (int row = 0; row < count(); ++row) {
        const int text = metrics.horizontalAdvance(itemData(row, PopupRowRole).toString());
        widest = std::max(widest, text + iconSize().width() + 4 * metrics.averageCharWidth());
    }
    view()->setMinimumWidth(widest);
}

// All the sizes in one request, each volume asked on a thread of its own
// under one limit: the window waits once, at most the quick answer wait,
// however many drives there are, and a silent volume holds only its own row.
void DriveComboBox::askSizes()
{
    using Sizes = QList<std::optional<std::optional<sys::VolumeSize>>>;
    QList<sys::Drive> table = m_drives.drives(); // a copy: the answer comes later
    QList<QByteArray> mountPoints;
    for (const sys::Drive &drive : table)
        mountPoints.append(drive.mountPoint);
    // Well within the request's own limit, so that the round always answers.
    const auto limit = std::min(SizeTimeLimit, m_boundary.answerTimeLimit() / 2);
    const auto ask = [boundary = m_boundary, mountPoints, limit] {
        return sys::probeVolumes<std::optional<sys::VolumeSize>>(
            boundary, sys::VolumeProbe::Size, mountPoints, [](const QByteArray &at) { return sys::volumeSize(at); },
            limit);
    };
    m_sizesAgain = false;
    m_boundary.askLater<Sizes>(sys::VolumeRequest::DriveHint, '\0', this, ask,
                               [this, table](const sys::Reply<Sizes> &reply) {
                                   if (!reply.isAnswer()) { // a round still runs: ask again when it has answered
                                       m_sizesAgain = true;
                                       return;
                                   }
                                   for (qsizetype i = 0; i < table.size(); ++i)
                                       showSize(table[i], reply.get().value(i));
                                   if (m_sizesAgain)
                                       askSizes();
                               });
}

void DriveComboBox::showSize(const sys::Drive &drive, const std::optional<std::optional<sys::VolumeSize>> &size)
{
    const int index = findData(int(drive.letter));
    if (index < 0 || itemData(index, MountPointRole).toByteArray() != drive.mountPoint)
        return; // the drive went, or its letter is another volume's now
    if (size)
        setItemData(index, hintText(drive, *size), Qt::ToolTipRole);
    else
        setItemData(index, hintText(drive, std::nullopt, SizeAnswer::NotAnswering), Qt::ToolTipRole);
}

void DriveComboBox::followDriveTable(const QList<char> &gone)
{
    const char shown = drive();
    fillDrives();
    if (!std::exchange(m_hasDrives, true)) {
        emit drivesRead();
        return; // nothing was shown before
    }
    for (char letter : gone)
        m_lastDirectory.remove(letter);
    if (!gone.contains(shown) && findData(int(shown)) >= 0) {
        selectEntryOf(shown);
        return;
    }
    const QList<sys::Drive> drives = m_drives.drives();
    if (!m_dirList || drives.isEmpty())
        return;
    // The drive shown went away: the lists leave it for the first drive. A
    // failure there is not the user's doing and shows no box.
    try {
        setDrive(drives.first().letter);
        emit shownDriveGone(shown);
    } catch (const sys::PlatformError &) {
        selectEntryOf(drives.first().letter);
    }
}

void DriveComboBox::showPopup()
{
    QComboBox::showPopup();
    if (m_watch)
        m_watch->refresh();
}

void DriveComboBox::setDrives(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary)
{
    m_drives = drives;
    m_boundary = boundary;
    m_watch = new sys::DriveTableWatch(m_drives, m_boundary, this);
    connect(m_watch, &sys::DriveTableWatch::changed, this, &DriveComboBox::followDriveTable);
    if (m_drives.isRead()) {
        m_hasDrives = true;
        fillDrives();
    } else {
        m_watch->refresh(); // the first reading: at once when it answers within the quick wait
    }
}

void DriveComboBox::setDirList(DirectoryListBox *dirList)
{
    m_dirList = dirList;
    connect(m_dirList, &DirectoryListBox::directoryChanged, this, &DriveComboBox::followDirectoryList);
    // A drive whose folder failed to answer later: the entry shows the lists' drive again.
    connect(m_dirList, &DirectoryListBox::failed, this, &DriveComboBox::followDirectoryList);
    followDirectoryList();
    emit driveChanged();
}

char DriveComboBox::drive() const
{
    return char(currentData().toInt());
}

void DriveComboBox::setDrive(char letter)
{
    selectEntryOf(letter);
    if (m_dirList)
        enterNearest(m_lastDirectory.value(letter, QByteArray(1, letter) + ":\\"));
    emit driveChanged();
}

// The folder a drive was left in may have gone since: the nearest folder
// above it that can still be entered takes its place. Only when not even the
// root can be entered, or the volume does not answer at all, does the drive's
// failure reach the caller.
void DriveComboBox::enterNearest(const QByteArray &remembered)
{
    QByteArray directory = remembered;
    while (directory.size() > 3) {
        try {
            m_dirList->setDirectory(directory);
            return;
        } catch (const sys::NotAnsweringError &) {
            throw; // each folder above would keep the window waiting as long
        } catch (const sys::PlatformError &) {
            directory.truncate(std::max<qsizetype>(directory.lastIndexOf('\\'), 3));
        }
    }
    m_dirList->setDirectory(directory);
}

void DriveComboBox::selectEntryOf(char letter)
{
    const int index = findData(int(letter));
    if (index >= 0)
        setCurrentIndex(index);
}

// The directory list may change drive on its own (activation, tests): keep
// the entry in step and remember where each drive was left.
void DriveComboBox::followDirectoryList()
{
    const QByteArray directory = m_dirList->directory();
    if (directory.isEmpty())
        return;
    m_lastDirectory[directory[0]] = directory;
    selectEntryOf(directory[0]);
}

} // namespace widgets
