// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/namesort.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>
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

// How many first bytes two keys share.
qsizetype commonStartOf(QByteArrayView a, QByteArrayView b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < limit && a[same] == b[same])
        ++same;
    return same;
}

// Sort keys are made once per name, so that a directory of many thousands
// of names sorts in the time of plain comparisons. Names are case-folded
// first: under the C locale the collator compares code points and would
// otherwise put every capital before every small letter.
void sortByCollationKeys(NameList &names, const QLocale &locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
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

// The locale is read when the sorter is made, on the thread that reads the
// folder: a worker that sorts later sorts by the same rules.
NameSorter::NameSorter() : m_byFoldedBytes(m_locale.language() == QLocale::C) { }

void NameSorter::add(NameList part)
{
    if (part.isEmpty())
        return;
    if (!m_byFoldedBytes) {
        m_names.append(std::move(part));
        return;
    }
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

NameList NameSorter::finish()
{
    if (!m_byFoldedBytes) {
        NameList names = std::exchange(m_names, {});
        sortByCollationKeys(names, m_locale);
        return names;
    }
    while (m_runStarts.size() > 1)
        mergeLastTwoRuns();
    std::vector<std::uint32_t> order;
    order.reserve(m_items.size());
    for (const Item &item : m_items)
        order.push_back(item.name);
    NameList names = std::exchange(m_names, {});
    names.reorder(std::move(order));
    m_foldedKeys.clear();
    m_items.clear();
    m_runStarts.clear();
    m_sharedStart = 0;
    return names;
}

// A name in ASCII without capitals is its own key, so only the other names
// need a key made and kept. The part's names are read from the part itself,
// before it joins the list.
void NameSorter::addItemsOf(const NameList &part)
{
    const std::size_t firstNew = m_items.size();
    if (m_items.empty())
        m_items.reserve(std::size_t(part.size()));
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QByteArrayView name = part.at(i);
        const auto index = std::uint32_t(firstNew + std::size_t(i));
        if (isAscii(name) && !hasCapital(name)) {
            m_items.push_back({0, index, OwnKey});
        } else {
            m_items.push_back({0, index, std::uint32_t(m_foldedKeys.size())});
            m_foldedKeys.append(foldedBytes(name));
        }
    }
    const auto keyOfNew = [&](const Item &item) {
        return item.key == OwnKey ? part.at(qsizetype(item.name - firstNew)) : m_foldedKeys.at(item.key);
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
    return item.key == OwnKey ? m_names.at(item.name) : m_foldedKeys.at(item.key);
}

bool NameSorter::comesBefore(const Item &a, const Item &b) const
{
    if (a.head != b.head)
        return a.head < b.head;
    const int byKey = viewOf(keyOf(a)).compare(viewOf(keyOf(b)));
    return byKey != 0 ? byKey < 0 : viewOf(m_names.at(a.name)) < viewOf(m_names.at(b.name));
}

std::size_t NameSorter::runSize(std::size_t run) const
{
    const std::size_t end = run + 1 < m_runStarts.size() ? m_runStarts[run + 1] : m_items.size();
    return end - m_runStarts[run];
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

} // namespace widgets
