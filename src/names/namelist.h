// SPDX-License-Identifier: GPL-3.0-or-later
// The names of one folder, packed one after the other in a few large
// buffers: a list of a hundred thousand names costs no allocation per name,
// neither when it is read nor when it is sorted or thrown away. Sorting
// keeps the names where they are and stores only their order.
//
// The names are kept in parts, and a part never moves once written: a folder
// read in slices keeps one part per slice, so that a worker can sort the
// slices read while the next one is read, and the sorted slices become one
// list without copying a name.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <string>
#include <vector>

namespace names {

class NameList
{
public:
    NameList() = default;
    // A list of these names, in their order.
    explicit NameList(const QList<QByteArray> &names);

    // Room for this many more names of this many bytes in all, so that a
    // long list is not copied as it grows.
    void reserve(qsizetype names, qsizetype bytes);
    void append(QByteArrayView name);
    // Moves the names of `other` after this list's own, in other's order.
    void append(NameList &&other);
    void clear();

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The name at `index` in the list's order; valid until the list changes.
    QByteArrayView at(qsizetype index) const;
    QList<QByteArray> toList() const;

    // Puts the names in a new order: the name at `order[i]` comes to `i`.
    // `order` holds each index of the list once.
    void reorder(std::vector<std::uint32_t> order);

    friend bool operator==(const NameList &a, const NameList &b);

private:
    struct Part {
        std::uint32_t first = 0; // the index of its first name, in the order appended
        std::string bytes;
        std::vector<std::uint32_t> ends; // where each name ends in bytes
    };

    Part &partWithRoomFor(qsizetype bytes);
    QByteArrayView stored(std::uint32_t index) const;

    std::vector<Part> m_parts;
    std::vector<std::uint32_t> m_order; // empty while the list is in the order appended
};

} // namespace names
