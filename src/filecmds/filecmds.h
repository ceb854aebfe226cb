// SPDX-License-Identifier: GPL-3.0-or-later
// The commands on the selected file: open it with its associated program,
// delete it (asking first when confirmation is on), rename it. RunFile keeps
// the name the window's design gives the routine; the others are named for
// what they do, since sys/fileops.h holds the bare delete and rename. Every
// failure of a command is thrown as the platform's error (sys/errors.h) of
// its operation (OpenWithApplication, Delete, Rename) on the selected file.
//
// Each command has two steps: asking the user (on the window's thread), and
// acting on the volume, which may not answer and so runs as a volume request
// (sys/volumerequest.h). The acting step opens the folder that was listed
// again and acts only when it is still that folder.
#pragma once

#include "sys/dialogs.h"
#include "sys/folderhandle.h"
#include "sys/shell.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace filecmds {

enum class Confirm { No, Yes };

// Whether a command changed what the file list must show.
enum class ListChange { None, ReadAgain };

// What Delete removes: a file, or a link, of which only the link goes.
enum class Entry { File, Link };

inline const QString DeleteQuestion = QStringLiteral("Do you really want to delete : ");
inline const QString LinkOnlyNote = QStringLiteral("Only the link is removed, not what it leads to.");
inline const QString RenameCaption = QStringLiteral("New name of ");
inline const QString RenamePrompt = QStringLiteral("Verify (name[.ext]) and confirm");

// The host path to hand the desktop's opener for the file `fileName` (a
// drive path inside the listed folder `folder`), after checking that the
// folder at its path is still the one listed; empty when nothing is selected.
// Throws the platform's error otherwise. Asks the volume.
QByteArray pathToOpen(const sys::ListedFolder &folder, const QByteArray &fileName);

// Opens the file with the desktop's default program, started in the listed
// folder. An empty path (nothing selected) starts nothing. A folder that is
// no longer the one listed is reported, and nothing is opened; so is an
// opener that cannot open the file (no application for it). What the
// program does once started is not reported. Asks the volume.
void RunFile(const sys::ListedFolder &folder, const QByteArray &fileName, sys::Shell &shell);

// Whether to go on with deleting `fileName`: asks when `confirm` is Yes,
// saying for a link that only the link goes.
bool confirmDelete(const QByteArray &fileName, Confirm confirm, sys::Dialogs &dialogs, Entry entry = Entry::File);

// Deletes the file `fileName` (a drive path inside the listed folder).
// Throws the platform's error when the file cannot be deleted (read-only,
// gone, or the folder is no longer the one listed). Asks the volume.
void deleteFile(const sys::ListedFolder &folder, const QByteArray &fileName);

// Both steps at once: ReadAgain unless the user cancelled.
ListChange confirmAndDelete(const sys::ListedFolder &folder, const QByteArray &fileName, Confirm confirm,
                            sys::Dialogs &dialogs);

// The new name for what the user typed: the old extension is kept when the
// typed name has no "."; none when nothing but blanks was typed.
std::optional<QByteArray> newNameFor(const QByteArray &oldName, const QByteArray &typed);

// What the user answered to the rename prompt.
struct RenameAnswer {
    std::optional<QByteArray> newName; // none: nothing but blanks, nothing to rename
};

// Asks for the new name of `fileName`; none when the user cancelled.
std::optional<RenameAnswer> askNewName(const QByteArray &fileName, sys::Dialogs &dialogs);

// Renames the file within the listed folder, never over another file. Throws
// the platform's error when the rename is refused or fails. Asks the volume.
void renameFile(const sys::ListedFolder &folder, const QByteArray &fileName, const QByteArray &newName);

// Both steps at once: ReadAgain unless the user cancelled.
ListChange askAndRename(const sys::ListedFolder &folder, const QByteArray &fileName, sys::Dialogs &dialogs);

} // namespace filecmds
