// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting and renaming an entry of a folder held open (see folderhandle.h),
// by its name in that folder. Both first check that the folder is still the
// one at its drive path, never touch a directory, never replace an existing
// entry, and throw the platform's error (sys/errors.h) for the entry, with
// the operation Delete or Rename, when they refuse or fail.
#pragma once

#include "sys/folderhandle.h"

#include <QByteArray>

namespace sys {

// Removes exactly the named entry (a link, not its target). A directory or a
// read-only entry (no write permission for its owner) is refused with
// "access denied", as the platform refuses them.
void removeFile(const FolderHandle &folder, const QByteArray &name);

// Renames an entry within its folder; a new name that is taken leaves both
// entries untouched ("already exists"). The ways of keeping from replacing an
// entry are tried in order, each later one when the volume lacks the one
// before: the kernel's RENAME_NOREPLACE; a hard link to the new name, then
// removing the old one; on volumes with neither (FAT through FUSE), a check
// that the new name is free, then a plain rename.
void renameFile(const FolderHandle &folder, const QByteArray &oldName, const QByteArray &newName);

} // namespace sys
