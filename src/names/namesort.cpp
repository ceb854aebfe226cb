// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/namesort.h"

#include <QtEndian>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace names {

namespace {

std::string_view viewOf(QByteArrayView bytes)
{
    return {bytes.data(), std::size_t(bytes.size())};
}

// The 8 bytes of a key from `offset` on, as one number that orders as the
// bytes do (missing bytes count as 0, which no key holds).
quint64 headOf(QByteArrayView key, qsizetype offset)
{
    if (key.size() >= offset + 8)
        return qFromBigEndian<quint64>(key.data() + offset);
    quint64 head = 0;
    for (qsizetype i = offset; i < offset + 8; ++i)
        head = (head << 8) | (i < key.size() ? quint64(static_cast<unsigned char>(key[i])) : 0);
    return head;
}

// How many first bytes two keys share.
qsizetype commonStartOf(QByteArrayView a, QByteArrayView b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < limit && a[same] == b[same])
        ++same;
    return same;
}

} // namespace

// The locale is read when the sorter is made, on the thread that reads the
// folder: a worker that sorts later sorts by the same rules.
NameSorter::NameSorter() : m_keyMaker(QLocale()) { }

void NameSorter::add(NameList part)
{
    if (part.isEmpty())
        return;
    const std::size_t firstNew = m_items.size();
    addItemsOf(part);
    m_names.append(std::move(part));
    std::sort(m_items.begin() + std::ptrdiff_t(firstNew), m_items.end(),
              [this](const Item &a, const Item &b) { return comesBefore(a, b); });
    m_runStarts.push_back(firstNew);
    // Runs merge as they come, each at most half the size of the one before
    // it: an item moves about as many times as the number of parts doubles.
    while (m_runStarts.size() > 1 && runSize(m_runStarts.size() - 1) * 2 > runSize(m_runStarts.size() - 2))
        mergeLastTwoRuns();
}

// The runs left (a few: each is at most half the one before it) are merged
// straight into the order, taking the first of their next items each time.
NameList NameSorter::finish()
{
    std::vector<std::size_t> next = m_runStarts; // each run's first item not yet taken
    std::vector<std::uint32_t> order;
    order.reserve(m_items.size());
    while (order.size() < m_items.size()) {
        std::size_t first = next.size();
        for (std::size_t run = 0; run < next.size(); ++run) {
            if (next[run] == runEnd(run))
                continue;
            if (first == next.size() || comesBefore(m_items[next[run]], m_items[next[first]]))
                first = run;
        }
        order.push_back(m_items[next[first]++].name);
    }
    NameList names = std::exchange(m_names, {});
    names.reorder(std::move(order));
    m_keys.clear();
    m_items.clear();
    m_runStarts.clear();
    m_sharedStart = 0;
    return names;
}

// Only the names that are not their own key need a key made and kept. The
// part's names are read from the part itself, before it joins the list.
void NameSorter::addItemsOf(const NameList &part)
{
    const std::size_t firstNew = m_items.size();
    if (m_items.empty())
        m_items.reserve(std::size_t(part.size()));
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QByteArrayView name = part.at(i);
        const auto index = std::uint32_t(firstNew + std::size_t(i));
        if (m_keyMaker.isOwnKey(name)) {
            m_items.push_back({0, index, OwnKey});
        } else {
            m_items.push_back({0, index, std::uint32_t(m_keys.size())});
            m_keys.append(m_keyMaker.keyOf(name));
        }
    }
    const auto keyOfNew = [&](const Item &item) {
        return item.key == OwnKey ? part.at(qsizetype(item.name - firstNew)) : m_keys.at(item.key);
    };
    const QByteArrayView first = keyOfNew(m_items[firstNew]);
    qsizetype shared =
        firstNew == 0 ? first.size() : std::min(m_sharedStart, commonStartOf(first, keyOf(m_items.front())));
    for (std::size_t i = firstNew; i < m_items.size(); ++i)
        shared = commonStartOf(first.first(shared), keyOfNew(m_items[i]));
    for (std::size_t i = firstNew; i < m_items.size(); ++i)
        m_items[i].head = headOf(keyOfNew(m_items[i]), shared);
    // Heads read again from an earlier offset that all keys share keep the
    // sorted runs in order: for such keys the bytes after it order them as
    // the whole keys do.
    if (shared != m_sharedStart) {
        for (std::size_t i = 0; i < firstNew; ++i)
            m_items[i].head = headOf(keyOf(m_items[i]), shared);
    }
    m_sharedStart = shared;
}

QByteArrayView NameSorter::keyOf(const Item &item) const
{
    return item.key == OwnKey ? m_names.at(item.name) : m_keys.at(item.key);
}

bool NameSorter::comesBefore(const Item &a, const Item &b) const
{
    if (a.head != b.head)
        return a.head < b.head;
    const int byKey = viewOf(keyOf(a)).compare(viewOf(keyOf(b)));
    return byKey != 0 ? byKey < 0 : viewOf(m_names.at(a.name)) < viewOf(m_names.at(b.name));
}

std::size_t NameSorter::runEnd(std::size_t run) const
{
    return run + 1 < m_runStarts.size() ? m_runStarts[run + 1] : m_items.size();
}

std::size_t NameSorter::runSize(std::size_t run) const
{
    return runEnd(run) - m_runStarts[run];
}

// The later run is moved aside; both are then merged from their ends into
// place.
void NameSorter::mergeLastTwoRuns()
{
    const auto first = m_items.begin() + std::ptrdiff_t(m_runStarts[m_runStarts.size() - 2]);
    const auto middle = m_items.begin() + std::ptrdiff_t(m_runStarts.back());
    m_scratch.assign(middle, m_items.end());
    auto left = middle;
    auto right = m_scratch.end();
    auto out = m_items.end();
    while (left != first && right != m_scratch.begin()) {
        if (comesBefore(*(right - 1), *(left - 1)))
            *--out = *--left;
        else
            *--out = *--right;
    }
    std::copy(m_scratch.begin(), right, first);
    m_runStarts.pop_back();
}

void sortNamesWithoutCase(NameList &names)
{
    NameSorter sorter;
    sorter.add(std::move(names));
    names = sorter.finish();
}

} // namespace names
