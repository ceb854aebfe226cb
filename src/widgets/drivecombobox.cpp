#include "widgets/drivecombobox.h"

#include "widgets/directorylistbox.h"
#include "widgets/glyphs.h"

namespace widgets {

DriveComboBox::DriveComboBox(QWidget *parent) : QComboBox(parent)
{
    fillDrives();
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

void DriveComboBox::fillDrives()
{
    clear();
    for (const sys::Drive &drive : sys::drives())
        addItem(glyphs::drive(drive.kind), entryText(drive), int(drive.letter));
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
    if (m_dirList) {
        const QByteArray root = QByteArray(1, letter) + ":\\";
        m_dirList->setDirectory(m_lastDirectory.value(letter, root));
    }
    emit driveChanged();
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
