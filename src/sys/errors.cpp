// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/errors.h"

#include <cerrno>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace sys {

namespace {

// Unspecified breaks out to the last return, and so would a value outside the enumeration. With no
// default label, a compiler that checks enum switches can point out an operation added without
// words here.
const char *operationName(Operation operation)
{
    switch (operation) {
    case Operation::Unspecified:
        break;
    case Operation::FindDrive:
        return "finding the drive of";
    case Operation::OpenFolder:
        return "opening the folder";
    case Operation::ListFolder:
        return "listing the folder";
    case Operation::ReadDates:
        return "reading the dates of";
    case Operation::Delete:
        return "deleting";
    case Operation::Rename:
        return "renaming";
    case Operation::OpenWithApplication:
        return "opening with its application";
    case Operation::AwaitVolume:
        return "waiting for the volume of";
    case Operation::MakeFolder:
        return "making the folder";
    case Operation::OpenFile:
        return "opening";
    case Operation::LockFile:
        return "locking";
    case Operation::ReadFile:
        return "reading";
    case Operation::WriteFile:
        return "writing";
    }
    return "a request on";
}

// "renaming C:\a.txt (/home/ann/a.txt): Win32 error 183", for logs.
std::string logLine(int code, Operation operation, const FilePlace &file)
{
    // The operation's words come first and each path is added only if known, so a failure with
    // neither path and code 5 reads "a request on: Win32 error 5".
    std::string line = operationName(operation);
    if (!file.drivePath.isEmpty())
        line += ' ' + file.drivePath.toStdString();
    if (!file.hostPath.isEmpty())
        line += " (" + file.hostPath.toStdString() + ')';
    return line + ": Win32 error " + std::to_string(code);
}

} // namespace

// The base class is built before m_failure, so logLine reads the failure while it is still whole;
// only then is it moved into the member.
PlatformError::PlatformError(Failure failure)
    : std::runtime_error(logLine(failure.code, failure.operation, failure.file)), m_failure(std::move(failure))
{
}

PlatformError::PlatformError(int win32Code, Operation operation, FilePlace file, QByteArray newName)
    : PlatformError(Failure{win32Code, operation, std::move(file), std::move(newName), 0})
{
}

// Code and hostError survive while operation, file and new name are replaced, and what() is built
// anew from them. The result is a plain PlatformError even when called on a NotAnsweringError,
// which is why asPartOf catches that type first.
PlatformError PlatformError::during(Operation operation, FilePlace file, QByteArray newName) const
{
    return PlatformError(Failure{m_failure.code, operation, std::move(file), std::move(newName), m_failure.hostError});
}

// `thrown` must hold an exception, since rethrowing a null pointer is undefined.
Failure failureOf(const std::exception_ptr &thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const PlatformError &failure) {
        return failure.failure();
    } catch (const std::bad_alloc &) {
        return Failure{win32::NotEnoughMemory, Operation::Unspecified, {}, {}, 0};
    } catch (const std::system_error &refused) {
        // The system refused a resource (a thread that could not start): its errno.
        const std::error_category &category = refused.code().category();
        // Only these two categories number their errors as errno does here. A thread refused with
        // EAGAIN becomes NotEnoughMemory (8) with EAGAIN kept as hostError; another category's
        // number would be misread as an errno.
        if (category == std::generic_category() || category == std::system_category())
            return failureFromErrno(refused.code().value());
        return Failure{};
    } catch (...) {
        return Failure{};
    }
}

// The AwaitVolume operation, with the root as drive path, is what lets failureText name the silent
// drive.
NotAnsweringError::NotAnsweringError(const QByteArray &driveRoot)
    : PlatformError(win32::NotReady, Operation::AwaitVolume, FilePlace{driveRoot, {}})
{
}

// Several errnos share one code, so the mapping can't be undone; failureFromErrno keeps the errno
// beside it. Zero isn't treated as success: it reaches the default and gives AccessDenied.
int win32ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return win32::FileNotFound;
    case ENOTDIR:
    case ELOOP:
        return win32::PathNotFound;
    case EMFILE:
    case ENFILE:
        return win32::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
        return win32::AccessDenied;
    case ENOMEM:
    case EAGAIN: // no resource left for a new thread or process
        return win32::NotEnoughMemory;
    case EROFS:
        return win32::WriteProtect;
    case ENOMEDIUM:
    case EIO:
    case ENXIO:
    case ENODEV:
        return win32::NotReady;
    case EBUSY:
    case ETXTBSY:
        return win32::SharingViolation;
    case EEXIST:
        return win32::AlreadyExists;
    case EINVAL:
    case EXDEV:
        return win32::InvalidName;
    case ENOTEMPTY:
        return win32::DirNotEmpty;
    case ENAMETOOLONG:
        return win32::FilenameTooLong;
    case ENOTSUP:
        return win32::NotSupported;
    default:
        return win32::AccessDenied;
    }
}

PlatformError ioError(int win32Code, Operation operation, FilePlace file)
{
    return PlatformError(win32Code, operation, std::move(file));
}

Failure failureFromErrno(int error, Operation operation, FilePlace file)
{
    return Failure{win32ErrorFromErrno(error), operation, std::move(file), {}, error};
}

PlatformError ioErrorFromErrno(int error, Operation operation, FilePlace file)
{
    return PlatformError(failureFromErrno(error, operation, std::move(file)));
}

QDataStream &operator<<(QDataStream &out, const Failure &failure)
{
    // Field order and integer widths must match operator>> exactly, as nothing in the stream
    // labels them.
    return out << qint32(failure.code) << quint8(failure.operation) << failure.file.drivePath << failure.file.hostPath
               << failure.newName << qint32(failure.hostError);
}

QDataStream &operator>>(QDataStream &in, Failure &failure)
{
    qint32 code = 0;
    quint8 operation = 0;
    qint32 hostError = 0;
    in >> code >> operation >> failure.file.drivePath >> failure.file.hostPath >> failure.newName >> hostError;
    // WriteFile must stay the last enumerator, or this bound must move with it: it is 13, so 14
    // marks the stream corrupt.
    if (operation > quint8(Operation::WriteFile))
        in.setStatus(QDataStream::ReadCorruptData);
    failure.code = code;
    // A short or corrupt stream yields Unspecified, but the other fields are still filled in, so
    // callers must check the stream's status before using the failure.
    failure.operation = in.status() == QDataStream::Ok ? Operation(operation) : Operation::Unspecified;
    failure.hostError = hostError;
    return in;
}

} // namespace sys
