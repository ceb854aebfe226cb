// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/currentdir.h"

#include "sys/drives.h"
#include "sys/errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace sys {

namespace {

std::atomic<std::chrono::milliseconds::rep> answerTimeLimitMs{DefaultAnswerTimeLimit.count()};

// What the opening thread hands back. When the caller has stopped waiting,
// the thread closes what it opened itself.
struct OpenResult {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool abandoned = false;
    int fd = -1;
    int error = 0;
};

enum class Answer { InTime, TooLate };

// Opens a directory on another thread and waits for it at most `limit`:
// opening a folder of a network volume whose server is gone waits in the
// kernel until the server comes back, which may be never. A thread left
// waiting ends by itself if the server answers later.
Answer openDirectoryWithin(const QByteArray &host, std::chrono::milliseconds limit, int &fd, int &error)
{
    auto result = std::make_shared<OpenResult>();
    try {
        std::thread([result, host] {
            const int opened = open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int openError = errno;
            const std::lock_guard lock(result->mutex);
            if (result->abandoned) {
                if (opened >= 0)
                    close(opened);
                return;
            }
            result->fd = opened;
            result->error = openError;
            result->done = true;
            result->answered.notify_one();
        }).detach();
    } catch (const std::system_error &) {
        fd = open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); // no thread to spare: ask directly
        error = errno;
        return Answer::InTime;
    }
    std::unique_lock lock(result->mutex);
    if (!result->answered.wait_for(lock, limit, [&] { return result->done; })) {
        result->abandoned = true;
        return Answer::TooLate;
    }
    fd = result->fd;
    error = result->error;
    return Answer::InTime;
}

} // namespace

QByteArray currentDirectory()
{
    char *path = getcwd(nullptr, 0);
    if (!path)
        return drivePath("/");
    const QByteArray host(path);
    std::free(path);
    return drivePath(host);
}

void setCurrentDirectory(const QByteArray &path)
{
    const QByteArray host = hostPathOrThrow(path);
    if (chdir(host.constData()) != 0)
        throw ioErrorFromErrno(errno);
}

void checkDirectoryListable(const QByteArray &path)
{
    const QByteArray host = hostPathOrThrow(path);
    int fd = -1;
    int error = 0;
    if (openDirectoryWithin(host, std::chrono::milliseconds(answerTimeLimitMs.load()), fd, error) == Answer::TooLate)
        throw NotAnsweringError(ioError(win32::NotReady).text());
    if (fd < 0)
        throw ioErrorFromErrno(error);
    close(fd);
}

void setAnswerTimeLimit(std::chrono::milliseconds limit)
{
    answerTimeLimitMs.store(limit.count());
}

} // namespace sys
