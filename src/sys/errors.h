// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's failures, as one value (Failure): the Win32 error code, the
// operation that failed, the file it concerned by its drive and host paths,
// the new name of a rename, and the host's errno it came from. The value
// travels from the system call to the edge (the window's failure box, the
// command line's error line), which alone turns it into words
// (sys/errortext.h).
//
// Within a thread a failure is thrown as a PlatformError, which carries the
// value. A function that answers rather than throws answers with the value
// too: an entry looked up (EntryLookup), a folder opened for a walk
// (OpenedDir), whose failure the walk acts on (sys/dirreader.h) and never
// shows, the file of drive letters that could not be used
// (sys/letterstatefile.h). Where a failure crosses a thread or a process (the survey's result,
// the frames of the survey's process, the answers of the command line's
// helper process) the value itself travels, through the stream operators
// below, never a text made from it. A question that has only a yes or a no
// for an answer (is the entry there, was the listing read whole) keeps its
// bool or its empty optional.
//
// The survey's process ends in a frame whatever it ends with, a failure
// included; it ends without one only where no frame can be written (its
// pipe failed, or the program is gone: its exit statuses 120 and 121,
// cli/childprocess.h) or when it crashed or was killed. The program takes
// all of these for "no result" (exit status 3).
#pragma once

#include <QByteArray>
#include <QDataStream>

#include <exception>
#include <stdexcept>

namespace sys {

// Win32 error codes that the program reports.
namespace win32 {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int NotEnoughMemory = 8;
constexpr int InvalidDrive = 15;
constexpr int WriteProtect = 19;
constexpr int NotReady = 21;
constexpr int SharingViolation = 32;
constexpr int NotSupported = 50;
constexpr int FileExists = 80;
constexpr int InvalidName = 123;
constexpr int DirNotEmpty = 145;
constexpr int AlreadyExists = 183;
constexpr int FilenameTooLong = 206;
constexpr int NoAssociation = 1155;
constexpr int FileCorrupt = 1392;
} // namespace win32

// What the program was doing when the platform failed, as the user asked it.
enum class Operation {
    Unspecified, // a failure whose thrower does not say
    FindDrive, // mapping a drive path onto the host
    OpenFolder,
    ListFolder,
    ReadDates,
    Delete,
    Rename,
    OpenWithApplication, // Execute: handing the file to the desktop's opener
    AwaitVolume, // a volume that did not answer in time
    // The steps of keeping a file of the program's own (the drive letters).
    MakeFolder,
    OpenFile,
    LockFile,
    ReadFile,
    WriteFile,
};

// The file (or folder) a failure concerns, by both its names; either may be
// empty where the thrower does not know it.
struct FilePlace {
    QByteArray drivePath; // "C:\dir\a.txt"
    QByteArray hostPath; // "/home/ann/dir/a.txt"
    bool operator==(const FilePlace &) const = default;
};

// The one failure value.
struct Failure {
    int code = 0; // the Win32 error code
    Operation operation = Operation::Unspecified;
    FilePlace file;
    QByteArray newName; // the name a rename was to give the file; empty for other operations
    // The host's own error number (errno) the code was mapped from; 0 when
    // the failure did not come from one. The command line names it in the
    // system's own words where it always has (--dates, a folder to open).
    int hostError = 0;
    bool operator==(const Failure &) const = default;
};

// The failure for a POSIX errno.
Failure failureFromErrno(int error, Operation operation = Operation::Unspecified, FilePlace file = {});

// The value as it crosses a pipe between the program's processes: every
// field, never a text made from it. Reading an operation this program does
// not know marks the stream corrupt.
QDataStream &operator<<(QDataStream &out, const Failure &failure);
QDataStream &operator>>(QDataStream &in, Failure &failure);

// A failure of the platform, thrown. what() is a plain English line for
// logs; what the user reads is made at the edge from the value.
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(Failure failure);
    PlatformError(int win32Code, Operation operation, FilePlace file = {}, QByteArray newName = {});

    const Failure &failure() const { return m_failure; }
    int code() const { return m_failure.code; }
    Operation operation() const { return m_failure.operation; }
    const FilePlace &file() const { return m_failure.file; }
    const QByteArray &newName() const { return m_failure.newName; }

    // The same failure told as part of the request the user made: an open
    // folder that failed during a Delete is a Delete of that file that failed.
    PlatformError during(Operation operation, FilePlace file, QByteArray newName = {}) const;

private:
    Failure m_failure;
};

// A volume that did not answer in time, as a network volume whose server is
// gone: asking it again, or for a folder above, would wait as long. Its code
// is "not ready"; its file is the root of the drive that did not answer.
class NotAnsweringError : public PlatformError
{
public:
    explicit NotAnsweringError(const QByteArray &driveRoot = {});
};

// Runs `body` as part of the request `operation` on `file` (renaming it to
// `newName`, for a Rename): a platform failure leaving it is thrown again
// as the failure of that request (PlatformError::during), but a volume that
// did not answer stays that.
template<typename Body>
decltype(auto) asPartOf(Operation operation, const FilePlace &file, const QByteArray &newName, Body &&body)
{
    try {
        return body();
    } catch (const NotAnsweringError &) {
        throw;
    } catch (const PlatformError &failure) {
        throw failure.during(operation, file, newName);
    }
}

// Maps a POSIX errno to the Win32 error code that Windows reports for the same cause.
int win32ErrorFromErrno(int error);

// The failure that `thrown` carries: a PlatformError's own value; running out
// of memory is "not enough memory"; a resource the system refused
// (std::system_error, as a thread that could not start) is the failure of
// its errno; anything else thrown is an unspecified failure with no code.
Failure failureOf(const std::exception_ptr &thrown);

// An input-output failure with a Win32 error code.
PlatformError ioError(int win32Code, Operation operation = Operation::Unspecified, FilePlace file = {});
// The input-output failure for a POSIX errno.
PlatformError ioErrorFromErrno(int error, Operation operation = Operation::Unspecified, FilePlace file = {});

} // namespace sys
