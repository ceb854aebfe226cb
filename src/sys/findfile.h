// SPDX-License-Identifier: GPL-3.0-or-later
// File search by pattern and attribute mask, as the Windows run-time library
// offers it, over the host's directories: a listing of a folder held open,
// read a slice at a time, and look-ups of single entries.
//
// Attributes: directory for directories; hidden for names beginning with ".";
// system for devices, FIFOs, sockets and directories that are the mount point
// of another volume; read-only when the owner may not write; archive for
// regular files; reparse point for symbolic links, whose target stays unknown
// to a search (so they never carry the directory bit there). Links are never
// followed by a search: a link into a volume that no longer answers must not
// hang a listing. foldersBehindLinks asks where links lead, as a request of
// its own. Names are bytes.
#pragma once

#include "sys/errors.h"
#include "sys/filetime.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>
#include <optional>

namespace sys {

class FolderHandle;
struct ListedFolder;

namespace attr {
constexpr std::uint32_t ReadOnly = 0x01;
constexpr std::uint32_t Hidden = 0x02;
constexpr std::uint32_t SysFile = 0x04;
constexpr std::uint32_t VolumeId = 0x08;
constexpr std::uint32_t Directory = 0x10;
constexpr std::uint32_t Archive = 0x20;
constexpr std::uint32_t ReparsePoint = 0x400;
constexpr std::uint32_t AnyFile = 0x3F;
// The attributes an entry must have in the mask to be returned.
constexpr std::uint32_t Special = Hidden | SysFile | VolumeId | Directory;
} // namespace attr

// An entry is returned unless it carries a special attribute (hidden, system,
// volume label, directory) that the mask lacks.
constexpr bool matchesMask(std::uint32_t attributes, std::uint32_t mask)
{
    return (attributes & attr::Special & ~mask) == 0;
}

// The raw find data: the entry's three UTC time stamps (0 when not kept),
// and the host's last status change, which Verify compares with the last
// access to tell a file read after it was written from one only written.
struct Win32FindData {
    FileTime creationTime = 0;
    FileTime lastAccessTime = 0;
    FileTime lastWriteTime = 0;
    FileTime changeTime = 0;
};

struct TSearchRec {
    std::uint32_t Attr = 0;
    QByteArray Name;
    Win32FindData FindData;
};

// Whether a name matches a DOS pattern: "*", "*.*" and an empty pattern match
// every name, "*" any run of characters, "?" one character, letters without
// regard to case. Searches use it for every entry they hand out.
bool matchesPattern(const QByteArray &name, const QByteArray &pattern);

// Whether a search fills in the time stamps (FindData) of the entries it
// returns. Without them, regular files and directories cost no system call
// beyond the listing itself (but the directories at which, as the mount table
// says, a volume is mounted), and their read-only bit is not known.
enum class Stamps { Read, Skip };

// What one step of a listing read in slices came to.
enum class SearchStep {
    Found, // the record holds the next entry
    Paused, // the budget of entries was spent on entries left out: call again
    Ended, // no entry is left
};

// One open search over one directory. The destructor closes it.
class FileSearch
{
public:
    explicit FileSearch(Stamps stamps = Stamps::Read);
    ~FileSearch();
    FileSearch(const FileSearch &) = delete;
    FileSearch &operator=(const FileSearch &) = delete;

    // A listing read in slices, so that a folder of millions of entries need
    // not be read in one go: startIn() opens the folder held open without
    // reading it (false when it cannot be listed), so that what is listed is
    // the folder that later commands act on; nextWithin() looks at
    // no more than `budget` entries before it returns, and takes each entry
    // it looked at from `budget`: entries left out cost as much as those found.
    bool startIn(const FolderHandle &folder, const QByteArray &pattern, std::uint32_t mask);
    SearchStep nextWithin(TSearchRec &rec, int &budget);
    // The listed folder's own size as its file system reports it (0 when
    // closed). On most file systems it grows with the entries and is at
    // least the bytes of their names, so it helps size a list of them.
    std::uint64_t folderBytes() const;

    void close();

private:
    struct State;
    // Opens the listing of an open directory descriptor (taken over, closed on failure).
    bool openListing(int fd, bool atDriveRoot, const QByteArray &pattern, std::uint32_t mask);
    // Keeps a directory just opened as the search's listing.
    void hold(std::unique_ptr<State> state, const QByteArray &pattern, std::uint32_t mask, bool withDots);

    std::unique_ptr<State> m_state;
    Stamps m_stamps;
};

// The time stamps of the entry `name` of a listed folder, read with one
// look-up by name relative to that folder, opened again (never following a
// final link), as the volume has them now; none for a missing entry or a
// directory. Throws the platform's error when the folder is gone or another
// one is at its path now. It asks the volume: run it as a volume request
// (volumerequest.h).
std::optional<Win32FindData> fileStampsIn(const ListedFolder &listed, const QByteArray &name);

// What one look-up of an entry by its host path found, never following a
// final link (a link's own stamps), as the volume has it now.
struct EntryLookup {
    // Why the entry could not be looked up (ReadDates, its host path); none when it was found.
    std::optional<Failure> failure;
    bool isDirectory = false;
    Win32FindData stamps;
};

// Opens the folder of an absolute host path (following links: the caller
// named it) and looks the path's last name up in it. It asks the volume: run
// it as a volume request (volumerequest.h).
EntryLookup lookUpEntry(const QByteArray &hostPath);

// A link of a listed folder that leads to a folder, and that folder's host
// path, reached through every link on the way (its real path).
struct LinkedFolder {
    QByteArray name;
    QByteArray target;
};

// Which of the links `names` of a listed folder lead to a folder, and where:
// those that lead to a file or nowhere are left out. It follows the links,
// into any volume: run it as a volume request (volumerequest.h), so that a
// target that does not answer leaves the link a file, as a search lists it.
// Throws the platform's error when the folder is gone or another one is at
// its path now.
QList<LinkedFolder> foldersBehindLinks(const ListedFolder &listed, const QList<QByteArray> &names);

} // namespace sys
