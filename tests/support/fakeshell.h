// SPDX-License-Identifier: GPL-3.0-or-later
// A shell that records what it was asked to open and opens nothing.
#pragma once

#include "sys/shell.h"

#include <QList>

namespace testsupport {

class FakeShell : public sys::Shell
{
public:
    QList<QByteArray> opened;
    QList<QByteArray> workingDirectories; // where each was started
    bool open(const QByteArray &hostPath, const QByteArray &workingDirectory) override
    {
        opened.append(hostPath);
        workingDirectories.append(workingDirectory);
        return true;
    }
};

} // namespace testsupport
