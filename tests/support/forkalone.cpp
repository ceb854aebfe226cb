// SPDX-License-Identifier: GPL-3.0-or-later
#include "forkalone.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <unistd.h>

#include <thread>

namespace testsupport {

namespace {

QByteArray nameOfThread(const QString &task)
{
    QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    return name.open(QIODevice::ReadOnly) ? name.readAll().trimmed() : QByteArray();
}

} // namespace

QList<QByteArray> helperThreadsOfThisProcess()
{
    const QString self = QString::number(gettid());
    QList<QByteArray> names;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // QtTest's watchdog waits on a condition for the whole run: it holds
        // no lock a child could need.
        const QByteArray name = nameOfThread(task);
        if (task != self && name != "QtTest Watchdog")
            names.append(name);
    }
    return names;
}

pid_t forkAlone(std::chrono::milliseconds patience, unsigned childLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Qt's pool keeps idle threads for half a minute: let them go now.
    QThreadPool::globalInstance()->waitForDone(int(patience.count()));
    while (!helperThreadsOfThisProcess().isEmpty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (const QList<QByteArray> others = helperThreadsOfThisProcess(); !others.isEmpty())
        qWarning("forking beside other threads (%s): the child may wait on a lock one of them holds",
                 others.join(", ").constData());
    const pid_t child = fork();
    if (child == 0)
        alarm(childLimit);
    return child;
}

} // namespace testsupport
