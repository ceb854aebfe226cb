// Deleting and renaming a file by its drive path. Both report their result;
// neither ever touches a directory or replaces an existing entry.
#pragma once

#include <QByteArray>

namespace sys {

enum class FileOpResult { Done, Failed };

// Removes exactly the named entry (a link, not its target). Never a directory.
FileOpResult removeFile(const QByteArray &drivePath);
// Renames an entry; a new name that is taken leaves both entries untouched.
FileOpResult renameFile(const QByteArray &oldDrivePath, const QByteArray &newDrivePath);

} // namespace sys
