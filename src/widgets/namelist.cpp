// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/namelist.h"

namespace widgets {

NameList::NameList(const QList<QByteArray> &names)
{
    for (const QByteArray &name : names)
        append(name);
}

void NameList::reserve(qsizetype names, qsizetype bytes)
{
    m_ends.reserve(std::size_t(names));
    m_bytes.reserve(std::size_t(bytes));
}

void NameList::append(QByteArrayView name)
{
    // In a sorted list the new name comes last, not at its sorted place. Its index is the size of
    // m_ends before the push below.
    if (!m_order.empty())
        m_order.push_back(std::uint32_t(m_ends.size()));
    m_bytes.append(name.data(), std::size_t(name.size()));
    m_ends.push_back(m_bytes.size());
}

void NameList::clear()
{
    *this = NameList();
}

QByteArrayView NameList::at(qsizetype index) const
{
    return stored(m_order.empty() ? std::size_t(index) : m_order[std::size_t(index)]);
}

QByteArrayView NameList::stored(std::size_t index) const
{
    // A name begins where the one before it ends: "ab" and "cde" give ends 2 and 5, so the second
    // starts at 2 and is 3 long.
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return QByteArrayView(m_bytes.data() + begin, qsizetype(m_ends[index] - begin));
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
    // `order` counts in the present order, so it is translated to stored positions: {1, 2, 0} over
    // {2, 0, 1} becomes {0, 1, 2}.
    if (!m_order.empty()) {
        for (std::uint32_t &index : order)
            index = m_order[index];
    }
    m_order = std::move(order);
}

bool operator==(const NameList &a, const NameList &b)
{
    // Compares names as listed, so lists appended in different orders can be equal.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}

} // namespace widgets
