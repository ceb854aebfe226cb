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
    // folder `workingDirectory`. Returns whether it started. May be called
    // from any thread.
    virtual bool open(const QByteArray &hostPath, const QByteArray &workingDirectory) = 0;
};

} // namespace sys
