// SPDX-License-Identifier: GPL-3.0-or-later
// The names of one folder, packed one after the other in one buffer: a list
// of a hundred thousand names costs no allocation per name, neither when it
// is read nor when it is sorted or thrown away. Sorting keeps the names
// where they are and stores only their order.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <string>
#include <vector>

namespace widgets {

class NameList
{
public:
    NameList() = default;
    // Tests build their lists from plain names.
    explicit NameList(const QList<QByteArray> &names);

    // Room for this many names of this many bytes in all, so that a long
    // list is not copied as it grows.
    void reserve(qsizetype names, qsizetype bytes);
    void append(QByteArrayView name);
    void clear();

    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    // The name at `index` in the list's order; valid until the list changes.
    QByteArrayView at(qsizetype index) const;
    QList<QByteArray> toList() const;

    // Puts the names in a new order: the name at `order[i]` comes to `i`.
    // `order` holds each index of the list once.
    void reorder(std::vector<std::uint32_t> order);

    friend bool operator==(const NameList &a, const NameList &b);

private:
    QByteArrayView stored(std::size_t index) const;

    std::string m_bytes;
    std::vector<std::size_t> m_ends; // where each name ends in m_bytes, in the order appended
    std::vector<std::uint32_t> m_order; // empty while the list is in the order appended
};

} // namespace widgets
