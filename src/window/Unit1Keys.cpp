// SPDX-License-Identifier: GPL-3.0-or-later
// The keys a desktop user expects of a file window, beside the design's
// controls, each through the handler of the control it stands for, so that
// a key does exactly what the click does and nothing the click would not:
//   Enter and double-click on a file   Execute   (the file list has the focus)
//   Del                                Delete    (the file list has the focus)
//   F2                                 Rename    (the file list has the focus)
//   F5                                 read the shown folder again
//   Backspace, Alt+Up                  the parent folder (not while typing a name)
// The three file commands act only while their button is enabled, so a key
// never acts where the button could not be pressed, and only from the file
// list, so that Del in the folder list never deletes the file still
// selected in the file list.
#include "Unit1.h"

#include "ui_Unit1.h"

#include "sys/drivepath.h"
#include "window/failureguard.h"

#include <QShortcut>

void TForm1::installKeys()
{
    const auto onFileList = [this](const QKeySequence &key, QAbstractButton *command, void (TForm1::*handler)()) {
        auto *shortcut = new QShortcut(key, ui->FileListBox1, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command, handler] { pressCommand(command, handler); });
    };
    onFileList(QKeySequence(Qt::Key_Return), ui->BBExec, &TForm1::BBExecClick);
    onFileList(QKeySequence(Qt::Key_Enter), ui->BBExec, &TForm1::BBExecClick);
    onFileList(QKeySequence(QKeySequence::Delete), ui->BBSupp, &TForm1::BBSuppClick);
    onFileList(QKeySequence(Qt::Key_F2), ui->BBRen, &TForm1::BBRenClick);
    connect(ui->FileListBox1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &row) {
        if (row.isValid())
            pressCommand(ui->BBExec, &TForm1::BBExecClick);
    });

    const auto onWindow = [this](const QKeySequence &key, void (TForm1::*handler)()) {
        auto *shortcut = new QShortcut(key, this, nullptr, nullptr, Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, handler] {
            if (!m_walking)
                window::runGuarded([&] { (this->*handler)(); });
        });
    };
    onWindow(QKeySequence(QKeySequence::Refresh), &TForm1::readShownFolderAgain);
    onWindow(QKeySequence(Qt::Key_Backspace), &TForm1::openParentFolder);
    onWindow(QKeySequence(Qt::ALT | Qt::Key_Up), &TForm1::openParentFolder);
}

void TForm1::pressCommand(QAbstractButton *command, void (TForm1::*handler)())
{
    if (command->isEnabled() && !m_walking)
        window::runGuarded([&] { (this->*handler)(); });
}

// The folder above the one shown; nothing at a drive's root, and nothing
// while the name box has the focus, where Backspace deletes a character.
void TForm1::openParentFolder()
{
    if (ui->Edit1->hasFocus())
        return;
    const QByteArray shown = ui->DirectoryListBox1->directory();
    if (shown.isEmpty() || sys::isDriveRootPath(shown))
        return;
    ui->DirectoryListBox1->setDirectory(sys::withoutTrailingSeparator(sys::extractFilePath(shown)));
}
