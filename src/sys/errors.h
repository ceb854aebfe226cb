// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's failures, as values: the Win32 error code, the operation
// that failed and the file it concerned travel from the system call to the
// edge (the window's failure box, the command line's error line), which
// alone turns them into words (sys/errortext.h). Failures travel in one way:
// thrown as PlatformError, carried across threads as the exception itself.
#pragma once

#include <QByteArray>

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
};

// The file (or folder) a failure concerns, by both its names; either may be
// empty where the thrower does not know it.
struct FilePlace {
    QByteArray drivePath; // "C:\dir\a.txt"
    QByteArray hostPath; // "/home/ann/dir/a.txt"
};

// A failure of the platform. what() is a plain English line for logs; what
// the user reads is made at the edge from the fields.
class PlatformError : public std::runtime_error
{
public:
    PlatformError(int win32Code, Operation operation, FilePlace file = {}, QByteArray newName = {});

    int code() const { return m_code; }
    Operation operation() const { return m_operation; }
    const FilePlace &file() const { return m_file; }
    // The name a rename was to give the file; empty for other operations.
    const QByteArray &newName() const { return m_newName; }

    // The same failure told as part of the request the user made: an open
    // folder that failed during a Delete is a Delete of that file that failed.
    PlatformError during(Operation operation, FilePlace file, QByteArray newName = {}) const;

private:
    int m_code;
    Operation m_operation;
    FilePlace m_file;
    QByteArray m_newName;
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

// An input-output failure with a Win32 error code.
PlatformError ioError(int win32Code, Operation operation = Operation::Unspecified, FilePlace file = {});
// The input-output failure for a POSIX errno.
PlatformError ioErrorFromErrno(int error, Operation operation = Operation::Unspecified, FilePlace file = {});

} // namespace sys
