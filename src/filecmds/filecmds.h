// SPDX-License-Identifier: GPL-3.0-or-later
// The commands on the selected file: open it with its associated program,
// delete it (asking first when confirmation is on), rename it. RunFile keeps
// the name the window's design gives the routine; the other two are named
// for what they do, since sys/fileops.h holds the bare delete and rename.
// Delete and Rename act in the folder that the file list holds open, never
// in whatever folder is found at its path later.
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

// Opens the file `fileName` (a drive path inside `folder`, the folder the
// file list holds open) with the desktop's default program. An empty path
// (nothing selected) starts nothing. What the program does is not reported;
// a folder that is no longer the one listed is, with the platform's error,
// and nothing is opened.
void RunFile(const sys::FolderHandle &folder, const QByteArray &fileName, sys::Shell &shell);

inline const QString DeleteQuestion = QStringLiteral("Do you really want to delete : ");
inline const QString RenameCaption = QStringLiteral("New name of ");
inline const QString RenamePrompt = QStringLiteral("Verify (name[.ext]) and confirm");

// Deletes the file `fileName` (a drive path inside `folder`, the folder the
// file list holds open) after asking when `confirm` is Yes. ReadAgain unless
// the user cancelled. Throws the platform's error when the file cannot be
// deleted (read-only, gone, or the folder is no longer the one listed); the
// caller reads the list again then too.
ListChange confirmAndDelete(const sys::FolderHandle &folder, const QByteArray &fileName, Confirm confirm,
                            sys::Dialogs &dialogs);

// The new name for what the user typed: the old extension is kept when the
// typed name has no "."; none when nothing but blanks was typed.
std::optional<QByteArray> newNameFor(const QByteArray &oldName, const QByteArray &typed);

// Asks for a new name and renames the file within its folder, never over
// another file. ReadAgain unless the user cancelled. Throws the platform's
// error when the rename is refused or fails.
ListChange askAndRename(const sys::FolderHandle &folder, const QByteArray &fileName, sys::Dialogs &dialogs);

} // namespace filecmds
