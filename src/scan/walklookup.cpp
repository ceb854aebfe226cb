// SPDX-License-Identifier: GPL-3.0-or-later
// How a walk looks its entries up by name: from the answers of the worker's
// stat requests, asked for ahead of the visits, or with the plain call.
#include "scan/treewalk.h"

#include <algorithm>

namespace scan::detail {

namespace {

constexpr unsigned char UnknownType = 0; // DT_UNKNOWN: the listing does not say
// Requests one directory keeps ahead of the walk: tens of them, since at 8
// the batches gained little. A directory asks again once it is down to
// RefillBelow, so that each system call sends a batch, not one request.
constexpr int LevelDepth = 64;
constexpr int RefillBelow = 48;

} // namespace

// Looks the entry `name` of the open directory `dirFd` up by its name:
// through the worker's batch of stat requests when it has one, else with the
// plain call.
bool TreeWalk::lookUp(WalkLevel &level, int dirFd, std::size_t at, const char *name, unsigned char type)
{
    const bool found = m_batch && m_settings.stamps == sys::Stamps::Read && !isWalkedInto(type)
        ? lookUpInBatch(level, dirFd, at, name, type)
        : sys::describeEntry(dirFd, name, type, m_settings.mask, m_settings.stamps, level.id.device, m_entry);
    return found && withLinkTarget(dirFd, name);
}

// Takes the answer for the name at `at` from the directory's queue of stat
// requests, after asking for more names when the queue runs low, so that the
// kernel answers them while the walk visits. A name that was not asked (no
// slot was free, or it was passed over as a directory) is looked up with the
// plain call, and so is one the batch could not look up (it has most likely
// vanished): the batch never loses an entry the plain call would find.
bool TreeWalk::lookUpInBatch(WalkLevel &level, int dirFd, std::size_t at, const char *name, unsigned char type)
{
    StatBatch::Queue &queue = level.stats;
    while (queue.size() > 0 && queue.frontTag() < at)
        queue.popFront(); // names passed by without a visit
    level.askedUpTo = std::max(level.askedUpTo, at);
    if (queue.size() <= RefillBelow && askAhead(level, dirFd) > 0)
        m_batch->send();
    const struct statx *answer = nullptr;
    const bool asked = queue.size() > 0 && queue.frontTag() == at;
    if (asked)
        answer = queue.waitFront();
    const bool found = answer
        ? sys::describeStatx(dirFd, name, *answer, m_settings.mask, level.id.device, m_entry)
        : sys::describeEntry(dirFd, name, type, m_settings.mask, m_settings.stamps, level.id.device, m_entry);
    if (asked)
        queue.popFront();
    return found;
}

// Queues the stats of the directory's names from its askedUpTo on, up to
// LevelDepth in its queue and half the free slots, so that the directories
// the walk enters below it still find room. Directories the walk goes into
// are passed over, since the walk describes them by opening them. Returns
// how many it asked for.
int TreeWalk::askAhead(WalkLevel &level, int dirFd)
{
    const int room = std::min(LevelDepth - level.stats.size(), (m_batch->freeSlots() + 1) / 2);
    int asked = 0;
    while (asked < room && level.askedUpTo < level.names.size()) {
        const std::size_t before = level.askedUpTo;
        const auto [at, type, name] = takeName(level.names, level.askedUpTo);
        if (isWalkedInto(type))
            continue;
        if (!level.stats.ask(dirFd, name, at)) {
            level.askedUpTo = before; // no room or no ring: asked later, or looked up plainly
            break;
        }
        level.unknownTypes |= type == UnknownType;
        ++asked;
    }
    return asked;
}

// A link that leads to a directory carries the directory bit too, as the
// Windows view lists it, so that it is counted as a folder; it is never
// entered. Its target is asked only of links, following the link without
// syncing with a remote server, and a target that cannot be reached leaves the
// link a file. The entry then matches the mask only if a folder would.
bool TreeWalk::withLinkTarget(int dirFd, const char *name)
{
    if (!(m_entry.Attr & sys::attr::ReparsePoint) || !sys::leadsToDirectory(dirFd, name))
        return true;
    m_entry.Attr |= sys::attr::Directory;
    return sys::matchesMask(m_entry.Attr, m_settings.mask);
}

} // namespace scan::detail
