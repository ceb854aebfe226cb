// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/errors.h"

#include <cerrno>

namespace sys {

PlatformError::PlatformError(const QString &text) : std::runtime_error(text.toStdString()) { }

QString PlatformError::text() const
{
    return QString::fromStdString(what());
}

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

PlatformError ioError(int win32Code)
{
    return PlatformError(QStringLiteral("Erreur E/S %1").arg(win32Code));
}

PlatformError ioErrorFromErrno(int error)
{
    return ioError(win32ErrorFromErrno(error));
}

} // namespace sys
