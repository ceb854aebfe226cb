// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/drivecombobox.h"

#include "sys/displayname.h"
#include "sys/errors.h"
#include "sys/volumerequest.h"
#include "widgets/directorylistbox.h"
#include "widgets/drivecomboboxaccessible.h"
#include "widgets/glyphs.h"

#include <QAccessible>
#include <QLocale>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace widgets {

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
    // Read out by screen readers in place of the entry's text ("c: []").
    setAccessibleName(QStringLiteral("Drive"));
    fillDrives();
    watchMountTable();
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

QString DriveComboBox::hintText(const sys::Drive &drive, const std::optional<sys::VolumeSize> &size)
{
    QStringList lines{sys::displayHostPath(drive.mountPoint)};
    if (!drive.fileSystem.isEmpty())
        lines << QStringLiteral("File system: ") + QString::fromUtf8(drive.fileSystem);
    if (size) {
        const QLocale locale;
        lines << QStringLiteral("Size: %1, %2 free")
                     .arg(locale.formattedDataSize(qint64(size->total)),
                          locale.formattedDataSize(qint64(size->available)));
    }
    return lines.join(u'\n');
}

// The hints show at once with what the drive table knows; the size follows
// when the volume answers, so that a dead mount never holds the window.
void DriveComboBox::fillDrives()
{
    clear();
    for (const sys::Drive &drive : sys::drives()) {
        addItem(glyphs::drive(drive.kind), entryText(drive), int(drive.letter));
        setItemData(count() - 1, hintText(drive, std::nullopt), Qt::ToolTipRole);
        askSizeOf(drive);
    }
}

void DriveComboBox::askSizeOf(const sys::Drive &drive)
{
    sys::askLater<std::optional<sys::VolumeSize>>(
        sys::VolumeRequest::DriveHint, drive.letter, this,
        [mountPoint = drive.mountPoint] { return sys::volumeSize(mountPoint); },
        [this, drive](const sys::Reply<std::optional<sys::VolumeSize>> &reply) {
            const int index = findData(int(drive.letter));
            if (index >= 0 && reply.isAnswer() && reply.get())
                setItemData(index, hintText(drive, reply.get()), Qt::ToolTipRole);
        });
}

// The kernel marks the mount table as changed, for poll(), whenever a volume
// is mounted or unmounted anywhere the process can see.
void DriveComboBox::watchMountTable()
{
    const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // no table to watch: the list follows when it opens
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, &DriveComboBox::followMountTable);
    connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
}

void DriveComboBox::followMountTable()
{
    const char shown = drive();
    const QList<char> gone = sys::followMountTable();
    fillDrives();
    for (char letter : gone)
        m_lastDirectory.remove(letter);
    if (!gone.contains(shown)) {
        selectEntryOf(shown);
        return;
    }
    if (!m_dirList || sys::drives().isEmpty())
        return;
    // The drive shown went away: the lists leave it for the first drive. A
    // failure there is not the user's doing and shows no box.
    try {
        setDrive(sys::drives().first().letter);
    } catch (const sys::PlatformError &) {
        selectEntryOf(sys::drives().first().letter);
    }
}

void DriveComboBox::showPopup()
{
    const char shown = drive();
    sys::reloadDrives();
    fillDrives();
    selectEntryOf(shown);
    QComboBox::showPopup();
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
