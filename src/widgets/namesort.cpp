// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/namesort.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace widgets {

namespace {

// Whether a name is its own key under the C locale: ASCII without capitals.
bool isOwnFoldedKey(const QByteArray &name)
{
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (unsigned char)c < 0x80 && !(c >= 'A' && c <= 'Z'); });
}

// The name as the collator sees it: decoded, then case-folded. Under the C
// locale the collator's sort key is exactly the UTF-8 of that text.
QString foldedText(const QByteArray &name)
{
    return QString::fromUtf8(name).toCaseFolded();
}

// Under the C locale the collator compares the UTF-8 bytes of the folded
// names; a name in ASCII without capitals is its own key, so only the other
// names need a key made and kept (in most folders, none).
void sortByFoldedBytes(QList<QByteArray> &names)
{
    QHash<QByteArray, QByteArray> keysOfOthers;
    for (const QByteArray &name : std::as_const(names)) {
        if (!isOwnFoldedKey(name))
            keysOfOthers.insert(name, foldedText(name).toUtf8());
    }
    if (keysOfOthers.isEmpty()) {
        std::sort(names.begin(), names.end());
        return;
    }
    const auto keyOf = [&](const QByteArray &name) -> const QByteArray & {
        const auto key = keysOfOthers.constFind(name);
        return key == keysOfOthers.cend() ? name : *key;
    };
    std::sort(names.begin(), names.end(), [&](const QByteArray &a, const QByteArray &b) {
        const int byKey = keyOf(a).compare(keyOf(b));
        return byKey != 0 ? byKey < 0 : a < b;
    });
}

// Sort keys are made once per name, so that a directory of many thousands
// of names sorts in the time of plain comparisons.
void sortByCollationKeys(QList<QByteArray> &names, const QCollator &collator)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QByteArray &name : std::as_const(names))
        keys.push_back(collator.sortKey(foldedText(name)));
    std::vector<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });
    keys = {};
    QList<QByteArray> sorted;
    sorted.reserve(names.size());
    for (qsizetype index : order)
        sorted.append(names[index]);
    names = std::move(sorted);
}

} // namespace

// Names are case-folded first: under the C locale the collator compares code
// points and would otherwise put every capital before every small letter.
void sortNamesWithoutCase(QList<QByteArray> &names)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    if (collator.locale().language() == QLocale::C)
        sortByFoldedBytes(names);
    else
        sortByCollationKeys(names, collator);
}

} // namespace widgets
