// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/findfile.h"

#include "sys/direntry.h"
#include "sys/findfile_mounts.h"
#include "sys/folderhandle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sys {

namespace {

constexpr unsigned StatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
constexpr unsigned StatxMask = STATX_TYPE | STATX_MODE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

FileTime fileTimeOf(const struct statx_timestamp &t)
{
    return fileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

Win32FindData findDataOf(const struct statx &sx)
{
    Win32FindData data;
    if (sx.stx_mask & STATX_BTIME)
        data.creationTime = fileTimeOf(sx.stx_btime);
    data.lastAccessTime = fileTimeOf(sx.stx_atime);
    data.lastWriteTime = fileTimeOf(sx.stx_mtime);
    data.changeTime = fileTimeOf(sx.stx_ctime);
    return data;
}

// The mount id of an entry (or of the folder itself for an empty name), from
// name_to_handle_at, which reports it on kernels older than statx's mount flag.
std::optional<int> mountIdOf(int dirFd, const char *name)
{
    struct {
        struct file_handle header;
        unsigned char bytes[MAX_HANDLE_SZ];
    } handle = {};
    handle.header.handle_bytes = MAX_HANDLE_SZ;
    int mountId = -1;
    const int flags = name[0] ? 0 : AT_EMPTY_PATH;
    if (name_to_handle_at(dirFd, name, &handle.header, &mountId, flags) != 0 && errno != EOVERFLOW)
        return std::nullopt;
    return mountId;
}

// Whether a directory is the root of another mount. A device number does not
// tell: each btrfs subvolume has its own, yet belongs to the volume around it.
bool isMountRoot(int dirFd, const char *name, const struct statx &sx, dev_t parentDevice)
{
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return sx.stx_attributes & STATX_ATTR_MOUNT_ROOT;
    const auto own = mountIdOf(dirFd, name);
    const auto parent = mountIdOf(dirFd, "");
    if (own && parent)
        return *own != *parent;
    return makedev(sx.stx_dev_major, sx.stx_dev_minor) != parentDevice; // no better clue on this file system
}

std::uint32_t attributesOf(int dirFd, const char *name, const struct statx &sx, dev_t parentDevice)
{
    std::uint32_t attributes = 0;
    const mode_t type = sx.stx_mode & S_IFMT;
    if (type == S_IFDIR) {
        attributes |= attr::Directory;
        if (isMountRoot(dirFd, name, sx, parentDevice))
            attributes |= attr::SysFile;
    } else if (type == S_IFREG) {
        attributes |= attr::Archive;
    } else if (type == S_IFLNK) {
        // What a link leads to stays unknown: following it could hang on a
        // network volume that no longer answers.
        attributes |= attr::ReparsePoint;
    } else {
        attributes |= attr::SysFile; // device, FIFO, socket
    }
    if (name[0] == '.')
        attributes |= attr::Hidden;
    if (!(sx.stx_mode & S_IWUSR))
        attributes |= attr::ReadOnly;
    return attributes;
}

// Attributes that can be known from the name and d_type alone, so that
// entries the mask leaves out cost no system call.
std::uint32_t attributesBeforeStat(const char *name, unsigned char type)
{
    std::uint32_t attributes = name[0] == '.' ? attr::Hidden : 0;
    if (type == DT_DIR)
        attributes |= attr::Directory;
    else if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK)
        attributes |= attr::SysFile;
    return attributes;
}

bool globMatch(const char *name, const char *pattern)
{
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            while (pattern[1] == '*')
                ++pattern;
            if (!pattern[1])
                return true;
            for (const char *rest = name; *rest; ++rest) {
                if (globMatch(rest, pattern + 1))
                    return true;
            }
            return pattern[1] == '.' && !std::strchr(name, '.') && globMatch("", pattern + 2);
        }
        if (!*name)
            return false;
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (*pattern != '?' && lower(*pattern) != lower(*name))
            return false;
    }
    return !*name;
}

// Directory listings are read through one buffer per thread (the window lists
// folders while a walk may search on another thread); each search keeps a
// copy of just the part it has not handed out yet, so that nested searches
// stay small.
constexpr size_t ReadBufferSize = size_t(64) * 1024;

char *threadReadBuffer()
{
    thread_local std::vector<char> buffer(ReadBufferSize);
    return buffer.data();
}

} // namespace

bool matchesPattern(const QByteArray &name, const QByteArray &pattern)
{
    if (pattern.isEmpty() || pattern == "*" || pattern == "*.*")
        return true;
    return globMatch(name.constData(), pattern.constData());
}

struct FileSearch::State {
    int fd = -1;
    bool atDriveRoot = false;
    QByteArray pattern;
    std::uint32_t mask = 0;
    dev_t device = 0;
    std::uint64_t ownBytes = 0;
    Win32FindData ownData; // for "."
    Win32FindData parentData; // for ".."
    int dotsLeft = 0; // "." and ".." still to hand out
    bool readStamps = true;
    // Without time stamps, the directories that need a look-up: the mount
    // points (unknown: every directory).
    std::optional<std::vector<QByteArray>> mountPointNames;
    std::vector<char> chunk;
    size_t offset = 0;

    ~State()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool readChunk()
    {
        char *buffer = threadReadBuffer();
        const ssize_t got = getdents64(fd, buffer, ReadBufferSize);
        if (got <= 0)
            return false;
        chunk.assign(buffer, buffer + got);
        offset = 0;
        return true;
    }

    bool nextDot(TSearchRec &rec)
    {
        const bool isDot = dotsLeft == 2;
        --dotsLeft;
        rec.Attr = attr::Directory;
        rec.Name = isDot ? QByteArray(".") : QByteArray("..");
        rec.FindData = isDot ? ownData : parentData;
        return true;
    }

    // Takes from `budget` each entry it looks at, the one found included.
    SearchStep step(TSearchRec &rec, int &budget)
    {
        if (dotsLeft > 0) {
            nextDot(rec);
            return SearchStep::Found;
        }
        while (budget > 0) {
            if (offset >= chunk.size() && !readChunk())
                return SearchStep::Ended;
            const auto *entry = reinterpret_cast<const struct dirent64 *>(chunk.data() + offset);
            offset += entry->d_reclen;
            --budget;
            if (accept(entry->d_name, entry->d_type, rec))
                return SearchStep::Found;
        }
        return SearchStep::Paused;
    }

    bool accept(const char *name, unsigned char type, TSearchRec &rec)
    {
        if (isDotOrDotDot(name))
            return false;
        if (!matchesMask(attributesBeforeStat(name, type), mask))
            return false;
        if (!matchesPattern(QByteArray::fromRawData(name, qsizetype(std::strlen(name))), pattern))
            return false;
        if (!readStamps && (type == DT_REG || (type == DT_DIR && !mayBeMountPoint(name)))) {
            rec.Attr = (type == DT_REG ? attr::Archive : attr::Directory) | (name[0] == '.' ? attr::Hidden : 0);
            setName(rec, name);
            rec.FindData = {};
            return true;
        }
        struct statx sx = {};
        if (statx(fd, name, StatxFlags, StatxMask, &sx) != 0)
            return false; // vanished since the listing
        const std::uint32_t attributes = attributesOf(fd, name, sx, device);
        if (!matchesMask(attributes, mask))
            return false;
        rec.Attr = attributes;
        setName(rec, name);
        rec.FindData = findDataOf(sx);
        return true;
    }

    bool mayBeMountPoint(const char *name) const
    {
        if (!mountPointNames)
            return true;
        return std::any_of(mountPointNames->begin(), mountPointNames->end(),
                           [name](const QByteArray &point) { return point == name; });
    }

    // Reuses the record's buffer: no allocation per entry in a long walk.
    static void setName(TSearchRec &rec, const char *name)
    {
        const size_t length = std::strlen(name);
        rec.Name.resize(qsizetype(length));
        std::memcpy(rec.Name.data(), name, length);
    }
};

FileSearch::FileSearch(Stamps stamps) : m_stamps(stamps) { }

FileSearch::~FileSearch() = default;

namespace {

bool statDirectory(int fd, const char *name, struct statx &sx)
{
    return statx(fd, name, StatxFlags | AT_EMPTY_PATH, StatxMask, &sx) == 0;
}

} // namespace

bool FileSearch::startIn(const FolderHandle &folder, const QByteArray &pattern, std::uint32_t mask)
{
    close();
    if (!folder.isOpen())
        return false;
    return openListing(openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder.isDriveRoot(), pattern,
                       mask);
}

SearchStep FileSearch::nextWithin(TSearchRec &rec, int &budget)
{
    return m_state ? m_state->step(rec, budget) : SearchStep::Ended;
}

std::uint64_t FileSearch::folderBytes() const
{
    return m_state ? m_state->ownBytes : 0;
}

bool FileSearch::openListing(int fd, bool atDriveRoot, const QByteArray &pattern, std::uint32_t mask)
{
    if (fd < 0)
        return false;
    auto state = std::make_unique<State>();
    state->fd = fd;
    state->atDriveRoot = atDriveRoot;
    struct statx own = {};
    struct statx parent = {};
    if (!statDirectory(state->fd, "", own) || !statDirectory(state->fd, "..", parent))
        return false;
    state->ownData = findDataOf(own);
    state->ownBytes = own.stx_size;
    state->parentData = findDataOf(parent);
    state->device = makedev(own.stx_dev_major, own.stx_dev_minor);
    const bool withDots = (mask & attr::Directory) && !state->atDriveRoot;
    hold(std::move(state), pattern, mask, withDots);
    return true;
}

void FileSearch::hold(std::unique_ptr<State> state, const QByteArray &pattern, std::uint32_t mask, bool withDots)
{
    state->pattern = pattern;
    state->mask = mask;
    state->dotsLeft = withDots ? 2 : 0;
    state->readStamps = m_stamps == Stamps::Read;
    if (!state->readStamps)
        state->mountPointNames = mountPointNamesIn(state->fd);
    m_state = std::move(state);
}

void FileSearch::close()
{
    m_state.reset();
}

namespace {

// The folder and the name of an absolute host path ("/a/b" -> "/a", "b").
std::pair<QByteArray, QByteArray> folderAndName(const QByteArray &hostPath)
{
    const qsizetype slash = hostPath.lastIndexOf('/');
    return {slash <= 0 ? QByteArray("/") : hostPath.left(slash), hostPath.mid(slash + 1)};
}

} // namespace

// Unlike a listing, which takes the stamps the system has at hand, this asks
// the volume: the dates of one file are wanted as they are now.
std::optional<Win32FindData> fileStampsIn(const ListedFolder &listed, const QByteArray &name)
{
    if (!listed.isKnown() || name.isEmpty() || name.contains('/'))
        return std::nullopt;
    const FolderHandle folder = FolderHandle::reopen(listed);
    struct statx sx = {};
    if (statx(folder.fd(), name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, StatxMask, &sx) != 0
        || S_ISDIR(sx.stx_mode))
        return std::nullopt;
    return findDataOf(sx);
}

EntryLookup lookUpEntry(const QByteArray &hostPath)
{
    EntryLookup found;
    const auto [folder, name] = folderAndName(hostPath);
    const int fd = open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statx sx = {};
    if (fd < 0 || statx(fd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, StatxMask, &sx) != 0) {
        found.failure = failureFromErrno(errno, Operation::ReadDates, FilePlace{{}, hostPath});
    } else {
        found.isDirectory = S_ISDIR(sx.stx_mode);
        found.stamps = findDataOf(sx);
    }
    if (fd >= 0)
        ::close(fd);
    return found;
}

QList<LinkedFolder> foldersBehindLinks(const ListedFolder &listed, const QList<QByteArray> &names)
{
    QList<LinkedFolder> found;
    if (!listed.isKnown() || names.isEmpty())
        return found;
    const FolderHandle folder = FolderHandle::reopen(listed);
    for (const QByteArray &name : names) {
        if (name.isEmpty() || name.contains('/'))
            continue;
        // Opening follows every link on the way; the descriptor then names
        // the folder reached by its real path.
        const int fd = openat(folder.fd(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::vector<char> target(PATH_MAX);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = readlink(self.constData(), target.data(), target.size());
        ::close(fd);
        if (length > 0 && size_t(length) < target.size() && target[0] == '/')
            found.append({name, QByteArray(target.data(), qsizetype(length))});
    }
    return found;
}

// The steps of FileSearch::State::accept, for walkers that list names first
// and look each entry up when they reach it (sys/direntry.h).

namespace {

// Reuses the record's buffer: no allocation per entry in a long walk.
void assignName(TSearchRec &rec, const char *name)
{
    const size_t length = std::strlen(name);
    rec.Name.resize(qsizetype(length));
    std::memcpy(rec.Name.data(), name, length);
}

} // namespace

bool mayMatch(const char *name, unsigned char type, std::uint32_t mask)
{
    return !isDotOrDotDot(name) && matchesMask(attributesBeforeStat(name, type), mask);
}

bool describeEntry(int dirFd, const char *name, unsigned char type, std::uint32_t mask, Stamps stamps,
                   std::uint64_t dirDevice, TSearchRec &rec)
{
    if (stamps == Stamps::Skip && type == DT_REG) {
        rec.Attr = attr::Archive | (name[0] == '.' ? attr::Hidden : 0);
        assignName(rec, name);
        rec.FindData = {};
        return matchesMask(rec.Attr, mask);
    }
    struct statx sx = {};
    if (statx(dirFd, name, StatxFlags, StatxMask, &sx) != 0)
        return false; // vanished since the listing
    return describeStatx(dirFd, name, sx, mask, dirDevice, rec);
}

unsigned entryStatxFlags()
{
    return StatxFlags;
}

unsigned entryStatxMask()
{
    return StatxMask;
}

bool describeStatx(int dirFd, const char *name, const struct statx &sx, std::uint32_t mask, std::uint64_t dirDevice,
                   TSearchRec &rec)
{
    const std::uint32_t attributes = attributesOf(dirFd, name, sx, dev_t(dirDevice));
    if (!matchesMask(attributes, mask))
        return false;
    rec.Attr = attributes;
    assignName(rec, name);
    rec.FindData = findDataOf(sx);
    return true;
}

bool leadsToDirectory(int dirFd, const char *name)
{
    struct statx sx = {};
    return statx(dirFd, name, AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &sx) == 0
        && (sx.stx_mode & S_IFMT) == S_IFDIR;
}

bool describeDirectory(int fd, std::uint64_t parentDevice, TSearchRec &rec, DirectoryId &id)
{
    struct statx sx = {};
    if (statx(fd, "", StatxFlags | AT_EMPTY_PATH, StatxMask | STATX_INO, &sx) != 0)
        return false;
    rec.Attr = attributesOf(fd, "", sx, dev_t(parentDevice));
    rec.Name.clear();
    rec.FindData = findDataOf(sx);
    id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
    return true;
}

} // namespace sys
