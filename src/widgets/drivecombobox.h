// SPDX-License-Identifier: GPL-3.0-or-later
// The drive selector: one entry per drive, with a glyph for its kind. Picking
// a drive moves the linked directory list to that drive's last directory.
// The selector follows the mount table: a volume mounted shows up, and one
// that goes away (unmounted, ejected) is dropped at once, the lists leaving
// it for the first drive without a box (shownDriveGone says so). It shows
// what the drive table knows at once and fills in each volume's size when
// the volume answers ("not answering" for one that does not), so that no
// volume holds the window.
// When the drive table has not been read yet, the selector starts empty and
// reads it in the background: its file of letters lies in the home folder
// and its probes on the volumes, either of which may be silent.
#pragma once

#include "sys/drives.h"
#include "sys/drivetablewatch.h"
#include "sys/volumerequest.h"
#include "sys/volumeusage.h"

#include <QComboBox>
#include <QHash>

#include <chrono>
#include <exception>
#include <optional>

namespace widgets {

class DirectoryListBox;

class DriveComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget *parent = nullptr);

    // Shows the drives of `drives` and follows its changes, asking volumes
    // through `boundary` (the window's); set once, before the directory list
    // is linked. The first reading starts now when the table has not been
    // read yet.
    void setDrives(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary);

    // Links the directory list and selects the drive of its directory;
    // emits driveChanged once, as the control is set up.
    void setDirList(DirectoryListBox *dirList);

    char drive() const;
    // Whether the drives are known: from setDrives() on when the table given
    // was already read, otherwise once drivesRead() came.
    bool hasDrives() const { return m_hasDrives; }
    // Selects a drive and moves the directory list to the folder the drive
    // was left in, or to the nearest one above it that is still there; throws
    // the platform's input-output error when the drive cannot be entered.
    void setDrive(char letter);

    // The entry text of a drive: "c: [label]", "e:", "n: //server/share".
    static QString entryText(const sys::Drive &drive);
    // The hint of a drive's entry: its mount point, its file system's type
    // and, once the volume has answered, its size, or that it does not answer.
    enum class SizeAnswer { Awaited, Answered, NotAnswering };
    static QString hintText(const sys::Drive &drive, const std::optional<sys::VolumeSize> &size,
                            SizeAnswer answer = SizeAnswer::Answered);
    // A row of the open list: the entry text and, after it, the mount point.
    static QString popupRowText(const sys::Drive &drive);

signals:
    // The drive table's first reading came (never when the table given was
    // already read).
    void drivesRead();
    void driveChanged();
    // The drive shown went away, and the lists moved to the first drive.
    void shownDriveGone(char letter);
    // Picking a drive failed (no medium, gone); the selector shows the lists' drive again.
    void failed(const std::exception_ptr &failure);

protected:
    // The list opens at once with the drives known, and the table is read
    // again behind it: a stick plugged in since shows up when it is read.
    void showPopup() override;

private:
    void fillDrives();
    void askSizes();
    void showSize(const sys::Drive &drive, const std::optional<std::optional<sys::VolumeSize>> &size);
    void followDriveTable(const QList<char> &gone);
    void fitPopupWidth();
    void selectEntryOf(char letter);
    void followDirectoryList();
    void enterNearest(const QByteArray &remembered);

    DirectoryListBox *m_dirList = nullptr;
    sys::DriveTable m_drives;
    sys::VolumeBoundary m_boundary;
    sys::DriveTableWatch *m_watch = nullptr;
    bool m_hasDrives = false;
    bool m_sizesAgain = false; // the drives changed while their sizes were asked
    static constexpr std::chrono::milliseconds SizeTimeLimit{1000};
    QHash<char, QByteArray> m_lastDirectory; // each drive's directory when it was left
};

} // namespace widgets
