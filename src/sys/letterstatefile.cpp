// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/letterstatefile.h"

#include "sys/errors.h"

#include <QDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace sys {

namespace {

const QByteArray FileName = "drive-letters";

// The failure of one step on the file at `path`, from errno.
[[noreturn]] void fail(Operation step, const QByteArray &path)
{
    // Reads errno as the failing call left it, so call this directly after that call, with no
    // other system call between.
    throw ioErrorFromErrno(errno, step, FilePlace{{}, path});
}

// Owns a descriptor and closes it, which also lets go of a lock on it.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, and by the second time that number could belong to
    // another open file.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

void makeFolders(const QByteArray &folder)
{
    if (!QDir().mkpath(QFile::decodeName(folder)))
        fail(Operation::MakeFolder, folder);
}

QByteArray readWhole(const QByteArray &path)
{
    const Descriptor fd(open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing file reads as empty text rather than as a failure; any other error in opening
        // is thrown.
        if (errno == ENOENT)
            return {}; // the first run: no letters yet
        fail(Operation::ReadFile, path);
    }
    QByteArray text;
    char buffer[8192];
    ssize_t got = 0;
    while ((got = read(fd.get(), buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    if (got < 0)
        fail(Operation::ReadFile, path);
    return text;
}

void writeWhole(int fd, const QByteArray &text, const QByteArray &path)
{
    qsizetype written = 0;
    while (written < text.size()) {
        // write may take only part of the text. If it takes 60 of 100 bytes, the next turn starts
        // at byte 60 and offers the remaining 40.
        const ssize_t put = write(fd, text.constData() + written, size_t(text.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        // A result of zero is a failure too, otherwise the loop could turn forever without
        // progress.
        if (put <= 0)
            fail(Operation::WriteFile, path);
        written += put;
    }
    // Done before the caller renames, so that the new content has been flushed before it takes the
    // state file's name; it also brings out write errors reported late.
    if (fsync(fd) != 0)
        fail(Operation::WriteFile, path);
}

// Writes a temporary file beside the state file and renames it over it, so
// that a reader sees the old file or the new one, never a part of one.
void replaceFile(const QByteArray &path, const QByteArray &text)
{
    // mkostemp writes the chosen name over the six X's in this buffer, so from then on it holds
    // the real path. Staying in the same folder keeps the rename within one file system.
    QByteArray temporary = path + ".XXXXXX";
    const Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail(Operation::WriteFile, temporary);
    try {
        writeWhole(fd.get(), text, temporary);
        if (rename(temporary.constData(), path.constData()) != 0)
            fail(Operation::WriteFile, path);
    } catch (...) {
        // The exception already carries its errno, so unlink cannot disturb the reported cause.
        // The old state file is still in place.
        unlink(temporary.constData());
        throw;
    }
}

} // namespace

QByteArray letterStateFolder()
{
    // A relative or empty value is ignored and HOME is tried next, under the same rule, so a
    // non-empty result is an absolute path.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.startsWith('/'))
        return state + "/folvik";
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return home + "/.local/state/folvik";
    return {};
}

RememberedTable assignInStateFile(const QByteArray &folder, const QList<Drive> &volumes, qint64 now,
                                  const QSet<char> &reserved)
{
    if (folder.isEmpty())
        throw PlatformError(win32::PathNotFound, Operation::MakeFolder); // neither variable names one
    makeFolders(folder);
    const QByteArray path = folder + '/' + FileName;
    const QByteArray lockPath = path + ".lock";
    // The lock has its own file because the rename puts a new file under the state file's name: a
    // lock held on the old one would not stop a program opening the new one. This file is never
    // renamed or removed here.
    const Descriptor lock(open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        fail(Operation::OpenFile, lockPath);
    // Waits without a limit while another program holds the lock, and starts again after a signal;
    // rememberLetters puts the time limit around the whole call.
    while (flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            fail(Operation::LockFile, lockPath);
    }
    // Must come after the lock is held, or letters that another program has just written would be
    // missed and then overwritten.
    const QByteArray text = readWhole(path);
    auto state = parseLetterState(text);
    // Throwing here leaves a damaged file as it is, instead of replacing it with a new state.
    if (!state)
        throw PlatformError(win32::FileCorrupt, Operation::ReadFile, FilePlace{{}, path});
    // Braces evaluate from left to right: assignLetters updates the state first, and the copy
    // beside it then includes those changes. Swapping the members would save the state from
    // before.
    RememberedTable result{assignLetters(*state, volumes, now, reserved), *state};
    // Compares the text forms, so a run that changes nothing writes nothing.
    if (letterStateText(result.state) != text)
        replaceFile(path, letterStateText(result.state));
    return result; // the lock goes with its descriptor
}

std::optional<LetterState> readLetterState(const VolumeBoundary &boundary, const QByteArray &folder,
                                           std::chrono::milliseconds limit)
{
    if (folder.isEmpty())
        return std::nullopt;
    try {
        // The closure holds its own copy of the folder and does not depend on the caller's
        // argument. Damaged text comes back as no value, the same result as the exceptions caught
        // below.
        return boundary.askWithinTimeLimit<std::optional<LetterState>>(
            VolumeRequest::LetterState, '\0', limit,
            [folder] { return parseLetterState(readWhole(folder + '/' + FileName)); });
    } catch (const std::exception &) {
        return std::nullopt; // not answering, or not readable
    }
}

LetterOutcome rememberLetters(const VolumeBoundary &boundary, const QByteArray &folder, const LetterState &known,
                              const QList<Drive> &volumes, qint64 now, std::chrono::milliseconds limit,
                              const QSet<char> &reserved)
{
    std::optional<Failure> problem;
    try {
        RememberedTable remembered = boundary.askWithinTimeLimit<RememberedTable>(
            VolumeRequest::LetterState, '\0', limit,
            [folder, volumes, now, reserved] { return assignInStateFile(folder, volumes, now, reserved); });
        return {remembered.table, remembered.state, std::nullopt};
    } catch (const NotAnsweringError &silent) {
        problem = silent.failure();
        problem->file.hostPath = folder + '/' + FileName; // the volume is the home folder's, on no drive
    } catch (...) {
        problem = failureOf(std::current_exception());
    }
    // Works on a copy because assignLetters changes the state it is given. The changed copy is
    // returned, so a caller can pass it as `known` next time; nothing is written to the file.
    LetterState state = known;
    QList<Drive> table = assignLetters(state, volumes, now, reserved);
    return {table, state, problem};
}

} // namespace sys
