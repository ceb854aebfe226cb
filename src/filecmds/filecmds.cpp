// SPDX-License-Identifier: GPL-3.0-or-later
#include "filecmds/filecmds.h"

#include "sys/displayname.h"
#include "sys/drivepath.h"
#include "sys/errors.h"
#include "sys/fileops.h"

namespace filecmds {

namespace {

// The file's own name, its bytes as the volume has them.
QByteArray nameOf(const QByteArray &fileName)
{
    return sys::nameFromDrivePath(sys::extractFileName(fileName));
}

// Whether the drive path names a file of the listed folder.
bool liesIn(const sys::ListedFolder &folder, const QByteArray &fileName)
{
    return folder.isKnown() && sys::childPath(folder.drivePath(), nameOf(fileName)) == fileName;
}

// The name of the file inside the folder; the platform's error when the path
// names a file of another folder.
QByteArray nameInFolder(const sys::ListedFolder &folder, const QByteArray &fileName)
{
    if (!liesIn(folder, fileName))
        throw sys::ioError(sys::win32::PathNotFound);
    return nameOf(fileName);
}

// The file a command acts on, as its failure names it: its drive path, and
// its host path when it lies in the listed folder.
sys::FilePlace placeOf(const sys::ListedFolder &folder, const QByteArray &fileName)
{
    if (!liesIn(folder, fileName))
        return {fileName, {}};
    return folder.location.placeOf(nameOf(fileName));
}

} // namespace

// The opener is handed a path, which it resolves later: the folder is checked
// first, so that a folder swapped before the click opens nothing. One swapped
// between the check and the opener's start is not caught.
QByteArray pathToOpen(const sys::ListedFolder &folder, const QByteArray &fileName)
{
    if (fileName.isEmpty())
        return {};
    return sys::asPartOf(sys::Operation::OpenWithApplication, placeOf(folder, fileName), {}, [&] {
        const QByteArray name = nameInFolder(folder, fileName);
        sys::FolderHandle::reopen(folder);
        return folder.location.hostPathOf(name);
    });
}

void RunFile(const sys::ListedFolder &folder, const QByteArray &fileName, sys::Shell &shell)
{
    const QByteArray host = pathToOpen(folder, fileName);
    if (host.isEmpty())
        return;
    sys::asPartOf(sys::Operation::OpenWithApplication, placeOf(folder, fileName), {},
                  [&] { shell.open(host, folder.location.hostPathOf({})); });
}

bool confirmDelete(const QByteArray &fileName, Confirm confirm, sys::Dialogs &dialogs, Entry entry)
{
    if (confirm == Confirm::No)
        return true;
    QString question = DeleteQuestion + sys::displayName(fileName);
    if (entry == Entry::Link)
        question += u'\n' + LinkOnlyNote;
    return dialogs.message(sys::MessageKind::Confirmation, question, sys::Buttons::OkCancel) == sys::Answer::Ok;
}

void deleteFile(const sys::ListedFolder &folder, const QByteArray &fileName)
{
    if (fileName.isEmpty())
        return;
    sys::asPartOf(sys::Operation::Delete, placeOf(folder, fileName), {}, [&] {
        const QByteArray name = nameInFolder(folder, fileName);
        sys::removeFile(sys::FolderHandle::reopen(folder), name);
    });
}

ListChange confirmAndDelete(const sys::ListedFolder &folder, const QByteArray &fileName, Confirm confirm,
                            sys::Dialogs &dialogs)
{
    if (!confirmDelete(fileName, confirm, dialogs))
        return ListChange::None;
    deleteFile(folder, fileName);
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

std::optional<RenameAnswer> askNewName(const QByteArray &fileName, sys::Dialogs &dialogs)
{
    const QString caption = RenameCaption + sys::displayName(sys::extractFileName(fileName));
    const auto typed = dialogs.input(caption, RenamePrompt, QString());
    if (!typed)
        return std::nullopt;
    if (fileName.isEmpty())
        return RenameAnswer{};
    return RenameAnswer{newNameFor(fileName, typed->toUtf8())};
}

void renameFile(const sys::ListedFolder &folder, const QByteArray &fileName, const QByteArray &newName)
{
    sys::asPartOf(sys::Operation::Rename, placeOf(folder, fileName), newName, [&] {
        const QByteArray name = nameInFolder(folder, fileName);
        sys::renameFile(sys::FolderHandle::reopen(folder), name, newName);
    });
}

ListChange askAndRename(const sys::ListedFolder &folder, const QByteArray &fileName, sys::Dialogs &dialogs)
{
    const auto answer = askNewName(fileName, dialogs);
    if (!answer)
        return ListChange::None;
    if (answer->newName)
        renameFile(folder, fileName, *answer->newName);
    return ListChange::ReadAgain;
}

} // namespace filecmds
