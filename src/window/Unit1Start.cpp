// SPDX-License-Identifier: GPL-3.0-or-later
// The window's start. The lists need the drive table, and its first reading
// may wait on volumes: its file of letters lies in the home folder (which
// may be a network volume whose server has gone) and its probes look at
// mount points. So the window never waits for it: when the table is not
// known yet, the window shows at once with what needs no drive (its layout,
// today's date once active) and nothing that carries a letter; the
// browsing controls and Verify stay disabled, and the status line says the
// drives are being read. When they come, the lists open where they would
// have opened at once: the start folder, and, when the activation step has
// run meanwhile, its drive's root, as that step does.
#include "Unit1.h"

#include "ui_Unit1.h"

#include "sys/drivepath.h"
#include "sys/drives.h"
#include "sys/errors.h"
#include "window/failureguard.h"

void TForm1::browseWhenDrivesAreRead()
{
    Efface_Labels(); // the layout's own texts, until the drive shown clears them
    enableUserInput(false);
    showWaiting();
    connect(ui->DriveComboBox1, &widgets::DriveComboBox::drivesRead, this, [this] {
        enableUserInput(true);
        window::runGuarded([this] { startBrowsing(); });
        showWaiting();
    });
}

void TForm1::startBrowsing()
{
    if (m_startDirectory.isEmpty())
        m_startDirectory = m_drives.drivePath(m_startHostDirectory);
    linkBrowsingControls();
    if (!m_startFile.isEmpty())
        selectAskedFile(m_startFile);
    if (m_activationRan)
        moveToTheDrivesRoot();
}

// A file asked for (named at the start, or dropped on the window) is
// selected once its folder is read, and the file list takes the focus, so
// that the keys (Enter, Del, F2) act on it at once.
void TForm1::selectAskedFile(const QByteArray &name)
{
    ui->FileListBox1->selectWhenRead(name);
    ui->FileListBox1->setFocus();
}

// The links between the browsing controls, set up the way the layout loads
// them: the file list reads its directory, and the drive selector announces
// its initial drive once.
void TForm1::linkBrowsingControls()
{
    ui->FileListBox1->setFileEdit(ui->Edit1);
    ui->DirectoryListBox1->setFileList(ui->FileListBox1);
    ui->DirectoryListBox1->setDirLabel(ui->L_ListBox);
    openStartFolder();
    ui->DriveComboBox1->setDirList(ui->DirectoryListBox1);
}

// A start-up folder that can be entered but not listed opens at its drive's
// root instead. No failure box comes before the window: when not even the
// root can be entered, the lists stay empty, and the activation step, which
// moves to the root once the window is on screen, reports the failure then.
void TForm1::openStartFolder()
{
    for (const QByteArray &folder : {m_startDirectory, sys::driveRoot(m_startDirectory)}) {
        try {
            ui->DirectoryListBox1->setDirectory(folder);
            return;
        } catch (const sys::PlatformError &) {
            continue; // the next, or the activation step, takes over
        }
    }
}

// The activation step's move: the current drive is the one the directory
// list shows (or is changing to), as the process's current directory
// followed it on the platform of old. A folder named on the command line
// stays shown: the user asked for it.
void TForm1::moveToTheDrivesRoot()
{
    if (m_startedIn != StartedIn::CurrentFolder)
        return;
    const QByteArray shown = ui->DirectoryListBox1->directory();
    ui->DirectoryListBox1->setDirectory(sys::driveRoot(shown.isEmpty() ? m_startDirectory : shown));
}
