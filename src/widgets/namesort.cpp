// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/namesort.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QtEndian>

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

namespace widgets {

namespace {

std::string_view viewOf(QByteArrayView bytes)
{
    return {bytes.data(), std::size_t(bytes.size())};
}

bool isAscii(QByteArrayView name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; });
}

bool hasCapital(QByteArrayView name)
{
    return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The name as the collator sees it: decoded, then case-folded. Under the C
// locale the collator's sort key is exactly the UTF-8 of that text.
QString foldedText(QByteArrayView name)
{
    return QString::fromUtf8(name).toCaseFolded();
}

// The UTF-8 of the folded text; for ASCII, that is the name in small letters.
QByteArray foldedBytes(QByteArrayView name)
{
    if (!isAscii(name))
        return foldedText(name).toUtf8();
    QByteArray folded = name.toByteArray();
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return folded;
}

// The 8 bytes of a key from `offset` on, as one number that orders as the
// bytes do (missing bytes count as 0, which no name holds).
quint64 headOf(QByteArrayView key, qsizetype offset)
{
    if (key.size() >= offset + 8)
        return qFromBigEndian<quint64>(key.data() + offset);
    quint64 head = 0;
    for (qsizetype i = offset; i < offset + 8; ++i)
        head = (head << 8) | (i < key.size() ? quint64(static_cast<unsigned char>(key[i])) : 0);
    return head;
}

// How many first bytes all the keys share.
template<typename Item, typename KeyOf>
qsizetype sharedStartOf(const std::vector<Item> &items, KeyOf keyOf)
{
    if (items.empty())
        return 0;
    const QByteArrayView first = keyOf(items.front());
    qsizetype shared = first.size();
    for (const Item &item : items) {
        const QByteArrayView key = keyOf(item);
        const qsizetype limit = std::min(shared, key.size());
        qsizetype same = 0;
        while (same < limit && key[same] == first[same])
            ++same;
        shared = same;
    }
    return shared;
}

// Under the C locale the collator compares the UTF-8 bytes of the folded
// names. A name in ASCII without capitals is its own key, so only the other
// names need a key made and kept. Names in one folder often share their
// start ("img_0001.jpg", "img_0002.jpg"): the 8 bytes of the key after the
// start that all keys share, compared as one number, decide most
// comparisons without reading the names again.
void sortByFoldedBytes(NameList &names)
{
    constexpr std::uint32_t OwnKey = ~std::uint32_t(0);
    struct Item {
        quint64 head;
        std::uint32_t name; // index in names
        std::uint32_t key; // index in foldedKeys, or OwnKey
    };
    NameList foldedKeys;
    std::vector<Item> items;
    items.reserve(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArrayView name = names.at(i);
        if (isAscii(name) && !hasCapital(name)) {
            items.push_back({0, std::uint32_t(i), OwnKey});
        } else {
            items.push_back({0, std::uint32_t(i), std::uint32_t(foldedKeys.size())});
            foldedKeys.append(foldedBytes(name));
        }
    }
    const auto keyOf = [&](const Item &item) {
        return item.key == OwnKey ? names.at(item.name) : foldedKeys.at(item.key);
    };
    const qsizetype shared = sharedStartOf(items, keyOf);
    for (Item &item : items)
        item.head = headOf(keyOf(item), shared);
    std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int byKey = viewOf(keyOf(a)).compare(viewOf(keyOf(b)));
        return byKey != 0 ? byKey < 0 : viewOf(names.at(a.name)) < viewOf(names.at(b.name));
    });
    std::vector<std::uint32_t> order;
    order.reserve(items.size());
    for (const Item &item : items)
        order.push_back(item.name);
    names.reorder(std::move(order));
}

// Sort keys are made once per name, so that a directory of many thousands
// of names sorts in the time of plain comparisons.
void sortByCollationKeys(NameList &names, const QCollator &collator)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        keys.push_back(collator.sortKey(foldedText(names.at(i))));
    std::vector<std::uint32_t> order(std::size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int byKey = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
        return byKey != 0 ? byKey < 0 : viewOf(names.at(a)) < viewOf(names.at(b));
    });
    names.reorder(std::move(order));
}

} // namespace

// Names are case-folded first: under the C locale the collator compares code
// points and would otherwise put every capital before every small letter.
void sortNamesWithoutCase(NameList &names)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    if (collator.locale().language() == QLocale::C)
        sortByFoldedBytes(names);
    else
        sortByCollationKeys(names, collator);
}

} // namespace widgets
