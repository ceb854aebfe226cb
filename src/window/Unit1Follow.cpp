// SPDX-License-Identifier: GPL-3.0-or-later
// The lists follow the disk. The folder shown is watched (sys/folderwatcher)
// where its volume reports changes, and read again when it changes; on a
// volume that does not (network, FUSE), it is read again when the window
// becomes active and on F5. Reading again keeps the selected file and the
// name box as they are, unless the file is gone; the date lines of a file
// still selected are read again, since the change may be its own. A reading
// again waits while a dialog is open or a command on a file waits for its
// volume, so that nothing changes under a question the user is answering.
// A folder shown that is gone gives way to its nearest folder that is still
// there, and the status line says so; so it does when the drive shown goes.
#include "Unit1.h"

#include "ui_Unit1.h"

#include "sys/displayname.h"
#include "sys/drivepath.h"
#include "sys/drives.h"
#include "sys/errors.h"
#include "sys/folderwatcher.h"
#include "window/failureguard.h"

#include <QApplication>
#include <QStatusBar>
#include <QTimer>

#include <sys/stat.h>

namespace {

// How often a reading again that waits looks whether it may go on.
constexpr int ReadAgainRetryMs = 250;

// The folders above a drive path, nearest first, down to its drive's root.
QList<QByteArray> foldersAbove(const QByteArray &drivePath)
{
    QList<QByteArray> above;
    QByteArray folder = drivePath;
    while (!sys::isDriveRootPath(folder)) {
        folder = sys::withoutTrailingSeparator(sys::extractFilePath(folder));
        above.append(folder);
    }
    return above;
}

} // namespace

void TForm1::followShownFolder()
{
    m_watcher = new sys::FolderWatcher(m_drives, m_boundary, this);
    connect(m_watcher, &sys::FolderWatcher::changed, this,
            [this] { window::runGuarded([this] { readShownFolderAgain(); }); });
    connect(ui->FileListBox1, &widgets::FileListBox::subDirectoriesRead, this, [this] {
        const sys::ListedFolder &listed = ui->FileListBox1->folder();
        m_watcher->watch(listed);
    });
    connect(ui->FileListBox1, &widgets::FileListBox::selectionKept, this,
            [this] { window::runGuarded([this] { showSelectedDates(); }); });
    connect(ui->FileListBox1, &widgets::FileListBox::selectionGone, this, &TForm1::Efface_Labels);
    connect(ui->DriveComboBox1, &widgets::DriveComboBox::shownDriveGone, this, [this](char letter) {
        sayGone(QStringLiteral("Drive %1:").arg(QChar::fromLatin1(letter)), ui->DirectoryListBox1->directory());
    });
    // Connected before the directory list is linked, so that it runs first,
    // while a change of folder that failed still shows as waiting.
    connect(ui->FileListBox1, &widgets::FileListBox::folderFailed, this,
            [this](const std::exception_ptr &failure) { window::runGuarded([&] { shownFolderFailed(failure); }); });
}

void TForm1::readShownFolderAgain()
{
    const bool mustWait = QApplication::activeModalWidget() || m_commandOut || ui->DirectoryListBox1->isWaiting()
        || ui->FileListBox1->isReading();
    if (mustWait) {
        if (!std::exchange(m_readAgainWaits, true))
            QTimer::singleShot(ReadAgainRetryMs, this, [this] {
                m_readAgainWaits = false;
                window::runGuarded([this] { readShownFolderAgain(); });
            });
        return;
    }
    ui->FileListBox1->refresh();
}

// Runs each time the window becomes active (not only the first: that is the
// design's activation step).
void TForm1::readUnwatchedFolderAgain()
{
    if (!m_watcher->isWatched() && ui->FileListBox1->folder().isKnown())
        readShownFolderAgain();
}

// The folder shown, read again, failed: when it is gone, the lists move to
// the nearest folder above it that is still there. A change of folder that
// failed is the directory list's to report, and a volume that does not
// answer or refuses is no folder gone.
void TForm1::shownFolderFailed(const std::exception_ptr &failure)
{
    if (ui->DirectoryListBox1->isWaiting())
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const sys::NotAnsweringError &) {
        return;
    } catch (const sys::PlatformError &error) {
        if (error.code() != sys::win32::FileNotFound && error.code() != sys::win32::PathNotFound)
            return;
    } catch (...) {
        return;
    }
    const QByteArray shown = ui->DirectoryListBox1->directory();
    if (!shown.isEmpty() && m_drives.hostPath(shown))
        moveToNearestFolder(shown);
}

void TForm1::moveToNearestFolder(const QByteArray &gone)
{
    QList<QByteArray> hostPaths{m_drives.hostPath(gone).value_or(QByteArray())};
    const QList<QByteArray> above = foldersAbove(gone);
    for (const QByteArray &folder : above)
        hostPaths.append(m_drives.hostPath(folder).value_or(QByteArray()));
    // The answer: the index in `above` of the nearest folder there, -1 when
    // the folder itself is still there (or none is).
    askVolume<qsizetype>(
        sys::VolumeRequest::CheckFolder,
        [hostPaths] {
            for (qsizetype i = 0; i < hostPaths.size(); ++i) {
                struct stat status = {};
                if (!hostPaths[i].isEmpty() && lstat(hostPaths[i].constData(), &status) == 0 && S_ISDIR(status.st_mode))
                    return i - 1;
            }
            return qsizetype(-1);
        },
        [this, gone, above](const sys::Reply<qsizetype> &reply) {
            if (!reply.isAnswer() || reply.get() < 0 || ui->DirectoryListBox1->directory() != gone)
                return;
            const QByteArray &nearest = above[reply.get()];
            window::runGuarded([&] { ui->DirectoryListBox1->setDirectory(nearest); });
            sayGone(sys::displayName(gone), nearest);
        });
}

// The status line's word on a folder or drive that went away, and the folder shown instead.
void TForm1::sayGone(const QString &gone, const QByteArray &shown)
{
    statusBar()->showMessage(QStringLiteral("%1 is gone; showing %2.").arg(gone, sys::displayName(shown)));
}
