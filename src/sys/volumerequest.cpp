// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/volumerequest.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace sys {

namespace {

std::atomic<std::chrono::milliseconds::rep> answerTimeLimitMs{DefaultAnswerTimeLimit.count()};

using Mark = std::pair<VolumeRequest, char>;

std::mutex marksMutex;
std::set<Mark> waiting; // the requests that have not ended, by kind and drive

Mark markOf(VolumeRequest kind, char drive)
{
    return {kind, char(std::toupper(static_cast<unsigned char>(drive)))};
}

} // namespace

void setAnswerTimeLimit(std::chrono::milliseconds limit)
{
    answerTimeLimitMs.store(limit.count());
}

std::chrono::milliseconds answerTimeLimit()
{
    return std::chrono::milliseconds(answerTimeLimitMs.load());
}

bool isWaiting(VolumeRequest kind, char drive)
{
    const std::lock_guard lock(marksMutex);
    return waiting.count(markOf(kind, drive)) != 0;
}

namespace detail {

void claim(VolumeRequest kind, char drive)
{
    bool added = false;
    {
        const std::lock_guard lock(marksMutex);
        added = waiting.insert(markOf(kind, drive)).second;
    }
    if (!added)
        throwNotAnswering(); // the earlier request still waits on its volume
}

Release::~Release()
{
    const std::lock_guard lock(marksMutex);
    waiting.erase(markOf(m_kind, m_drive));
}

void runDetached(std::function<void()> work)
{
    try {
        std::thread(work).detach();
    } catch (const std::system_error &) {
        work(); // no thread to spare: ask directly
    }
}

void throwNotAnswering()
{
    throw NotAnsweringError(ioError(win32::NotReady).text());
}

} // namespace detail

} // namespace sys
