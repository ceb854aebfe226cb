// SPDX-License-Identifier: GPL-3.0-or-later
#include "filecmds/filecmds.h"

#include "sys/displayname.h"
#include "sys/drivepath.h"
#include "sys/drives.h"
#include "sys/errors.h"
#include "sys/fileops.h"

namespace filecmds {

namespace {

// The name of the file inside the folder; the platform's error when the path
// names a file of another folder.
QByteArray nameInFolder(const sys::FolderHandle &folder, const QByteArray &fileName)
{
    QByteArray name = sys::extractFileName(fileName);
    if (sys::childPath(folder.drivePath(), name) != fileName)
        throw sys::ioError(sys::win32::PathNotFound);
    return name;
}

} // namespace

// The opener is handed a path, which it resolves later: the folder is checked
// first, so that a folder swapped before the click opens nothing. One swapped
// between the check and the opener's start is not caught.
void RunFile(const sys::FolderHandle &folder, const QByteArray &fileName, sys::Shell &shell)
{
    if (fileName.isEmpty())
        return;
    nameInFolder(folder, fileName);
    folder.checkStillAtPath();
    const auto host = sys::hostPath(fileName);
    if (host)
        shell.open(*host);
}

ListChange confirmAndDelete(const sys::FolderHandle &folder, const QByteArray &fileName, Confirm confirm,
                            sys::Dialogs &dialogs)
{
    if (confirm == Confirm::Yes) {
        const QString question = DeleteQuestion + sys::displayName(fileName);
        if (dialogs.message(sys::MessageKind::Confirmation, question, sys::Buttons::OkCancel) != sys::Answer::Ok)
            return ListChange::None;
    }
    if (!fileName.isEmpty())
        sys::removeFile(folder, nameInFolder(folder, fileName));
    return ListChange::ReadAgain;
}

std::optional<QByteArray> newNameFor(const QByteArray &oldName, const QByteArray &typed)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    QByteArray name = typed;
    if (!name.contains('.'))
        name += sys::extractFileExt(oldName);
    return name;
}

ListChange askAndRename(const sys::FolderHandle &folder, const QByteArray &fileName, sys::Dialogs &dialogs)
{
    const QString caption = RenameCaption + sys::displayName(sys::extractFileName(fileName));
    const auto typed = dialogs.input(caption, RenamePrompt, QString());
    if (!typed)
        return ListChange::None;
    const auto newName = newNameFor(fileName, typed->toUtf8());
    if (newName && !fileName.isEmpty())
        sys::renameFile(folder, nameInFolder(folder, fileName), *newName);
    return ListChange::ReadAgain;
}

} // namespace filecmds
