// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/volumerequest.h"

#include <array>
#include <atomic>
#include <system_error>
#include <thread>

namespace sys {

namespace {

std::atomic<std::chrono::milliseconds::rep> answerTimeLimitMs{DefaultAnswerTimeLimit.count()};

std::array<std::atomic<bool>, std::size_t(VolumeRequest::Count)> waiting = {};

std::atomic<bool> &waitingMark(VolumeRequest kind)
{
    return waiting.at(std::size_t(kind));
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

bool isWaiting(VolumeRequest kind)
{
    return waitingMark(kind).load();
}

namespace detail {

void claim(VolumeRequest kind)
{
    if (waitingMark(kind).exchange(true))
        throwNotAnswering(); // the earlier request still waits on its volume
}

Release::~Release()
{
    waitingMark(m_kind).store(false);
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
