// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a file with the program the desktop associates with its type.
#pragma once

#include <QByteArray>

namespace sys {

class Shell
{
public:
    virtual ~Shell() = default;
    // Hands the host path, as one argument and never through a command
    // interpreter, to the desktop's default handler, started in the host
    // folder `workingDirectory`. Throws the platform's error (sys/errors.h,
    // operation OpenWithApplication, on the host path) when the handler
    // cannot be started or reports that it could not open the file: no
    // application for it (NoAssociation), the file not found (FileNotFound).
    // May be called from any thread.
    virtual void open(const QByteArray &hostPath, const QByteArray &workingDirectory) = 0;
};

} // namespace sys
