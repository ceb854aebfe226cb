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
    bool open(const QByteArray &hostPath) override
    {
        opened.append(hostPath);
        return true;
    }
};

} // namespace testsupport
