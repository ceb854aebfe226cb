// SPDX-License-Identifier: GPL-3.0-or-later
// A shell that records what it was asked to open and opens nothing; given a
// failure code, it refuses each file as the desktop's opener does.
#pragma once

#include "sys/errors.h"
#include "sys/shell.h"

#include <QList>

namespace testsupport {

class FakeShell : public sys::Shell
{
public:
    QList<QByteArray> opened;
    QList<QByteArray> workingDirectories; // where each was started
    int failureCode = 0; // a Win32 code: the opener's refusal; 0: it opens every file
    void open(const QByteArray &hostPath, const QByteArray &workingDirectory) override
    {
        opened.append(hostPath);
        workingDirectories.append(workingDirectory);
        if (failureCode != 0)
            throw sys::ioError(failureCode, sys::Operation::OpenWithApplication, {{}, hostPath});
    }
};

} // namespace testsupport
