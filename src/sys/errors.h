// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's failures: one exception type carrying the platform's own
// message texts, and the few constructors the program needs.
#pragma once

#include <QString>

#include <stdexcept>

namespace sys {

// A failure of the platform, shown to the user as its text followed by ".".
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &text);
    QString text() const;
};

// A volume that did not answer in time, as a network volume whose server is
// gone: asking it again, or for a folder above, would wait as long.
class NotAnsweringError : public PlatformError
{
public:
    using PlatformError::PlatformError;
};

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
constexpr int InvalidName = 123;
constexpr int DirNotEmpty = 145;
constexpr int AlreadyExists = 183;
constexpr int FilenameTooLong = 206;
constexpr int NotSupported = 50;
} // namespace win32

// Maps a POSIX errno to the Win32 error code that Windows reports for the same cause.
int win32ErrorFromErrno(int error);

// "Erreur E/S N": an input-output failure with a Win32 error code.
PlatformError ioError(int win32Code);
// The input-output failure for a POSIX errno.
PlatformError ioErrorFromErrno(int error);

} // namespace sys
