// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/namelist.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace names {

namespace {

// A part's ends are 32-bit: a part takes at most this many bytes.
constexpr std::size_t MostPartBytes = std::numeric_limits<std::uint32_t>::max();

} // namespace

NameList::NameList(const QList<QByteArray> &names)
{
    for (const QByteArray &name : names)
        append(name);
}

qsizetype NameList::size() const
{
    // The last part alone tells the count: a first of 5 with 3 ends makes 8 names.
    return m_parts.empty() ? 0 : qsizetype(m_parts.back().first + m_parts.back().ends.size());
}

void NameList::reserve(qsizetype names, qsizetype bytes)
{
    Part &part = partWithRoomFor(bytes);
    part.ends.reserve(part.ends.size() + std::size_t(names));
    part.bytes.reserve(part.bytes.size() + std::size_t(bytes));
}

// The last part, or a new one where the last cannot take `bytes` more.
NameList::Part &NameList::partWithRoomFor(qsizetype bytes)
{
    // A new part's first is the size before it joins, so parts stay in ascending order of first.
    if (m_parts.empty() || m_parts.back().bytes.size() + std::size_t(bytes) > MostPartBytes)
        m_parts.push_back(Part{std::uint32_t(size()), {}, {}});
    return m_parts.back();
}

void NameList::append(QByteArrayView name)
{
    Part &part = partWithRoomFor(name.size());
    // Must come before the end is stored: size() counts ends, and is the new name's index only
    // until then.
    if (!m_order.empty())
        m_order.push_back(std::uint32_t(size()));
    part.bytes.append(name.data(), std::size_t(name.size()));
    part.ends.push_back(std::uint32_t(part.bytes.size()));
}

void NameList::append(NameList &&other)
{
    if (other.isEmpty())
        return;
    // Taken before any part moves over, since size() grows with each one.
    const auto base = std::uint32_t(size());
    if (!m_order.empty() || !other.m_order.empty()) {
        // An empty order means the order appended. Once either list is sorted, this list's own
        // names need explicit entries too, or the order would cover only the other's.
        if (m_order.empty()) {
            m_order.resize(base);
            std::iota(m_order.begin(), m_order.end(), 0);
        }
        // With a base of 3, the other's order {1, 0} is appended as {4, 3}.
        for (qsizetype i = 0; i < other.size(); ++i)
            m_order.push_back(base + (other.m_order.empty() ? std::uint32_t(i) : other.m_order[std::size_t(i)]));
    }
    for (Part &part : other.m_parts) {
        part.first += base;
        m_parts.push_back(std::move(part));
    }
    other.clear();
}

void NameList::clear()
{
    *this = NameList();
}

QByteArrayView NameList::at(qsizetype index) const
{
    return stored(m_order.empty() ? std::uint32_t(index) : m_order[std::size_t(index)]);
}

QByteArrayView NameList::stored(std::uint32_t index) const
{
    auto part = m_parts.begin();
    if (m_parts.size() > 1) {
        // Finds the last part whose first is not above the index. A part left empty by reserve()
        // can share its first with the next one: for parts starting at 0, 0 and 5, index 4 steps
        // back from the third to the second, which holds the name.
        part = std::upper_bound(m_parts.begin(), m_parts.end(), index,
                                [](std::uint32_t wanted, const Part &p) { return wanted < p.first; });
        --part;
    }
    const std::size_t inPart = index - part->first;
    // A name begins where the one before it ends: with ends {3, 7}, the second name is bytes 3 to
    // 6.
    const std::uint32_t begin = inPart == 0 ? 0 : part->ends[inPart - 1];
    return QByteArrayView(part->bytes.data() + begin, qsizetype(part->ends[inPart] - begin));
}

QList<QByteArray> NameList::toList() const
{
    QList<QByteArray> names;
    names.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        names.append(at(i).toByteArray());
    return names;
}

void NameList::reorder(std::vector<std::uint32_t> order)
{
    // The new order counts positions in the present order, so each is translated to a stored
    // index: {1, 0, 2} over {2, 0, 1} becomes {0, 2, 1}.
    if (!m_order.empty()) {
        for (std::uint32_t &index : order)
            index = m_order[index];
    }
    m_order = std::move(order);
}

bool operator==(const NameList &a, const NameList &b)
{
    if (a.size() != b.size())
        return false;
    // Names are compared in list order, so different parts or stored orders can still be equal.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}

} // namespace names
