#include "widgets/namesort.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace widgets {

namespace {

bool isAscii(const QByteArray &name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// The name as the collator sees it: decoded, then case-folded. Under the C
// locale the collator's sort key is exactly the UTF-8 of that text.
QString foldedText(const QByteArray &name)
{
    return QString::fromUtf8(name).toCaseFolded();
}

// Under the C locale the collator compares the UTF-8 bytes of the folded
// names; for an ASCII name those are the name's bytes with A-Z lowered, so
// only the other names need a key made and kept.
void sortByFoldedBytes(QList<QByteArray> &names)
{
    QHash<QByteArray, QByteArray> keysOfOthers;
    for (const QByteArray &name : std::as_const(names)) {
        if (!isAscii(name))
            keysOfOthers.insert(name, foldedText(name).toUtf8());
    }
    const auto lowered = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    const auto foldedCompare = [&](const QByteArray &a, const QByteArray &b) {
        const auto keyA = keysOfOthers.constFind(a);
        const auto keyB = keysOfOthers.constFind(b);
        const bool rawA = keyA == keysOfOthers.cend();
        const bool rawB = keyB == keysOfOthers.cend();
        const QByteArray &bytesA = rawA ? a : *keyA;
        const QByteArray &bytesB = rawB ? b : *keyB;
        const qsizetype common = std::min(bytesA.size(), bytesB.size());
        for (qsizetype i = 0; i < common; ++i) {
            const auto ca = (unsigned char)(rawA ? lowered(bytesA[i]) : bytesA[i]);
            const auto cb = (unsigned char)(rawB ? lowered(bytesB[i]) : bytesB[i]);
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return bytesA.size() == bytesB.size() ? 0 : (bytesA.size() < bytesB.size() ? -1 : 1);
    };
    if (keysOfOthers.isEmpty()) {
        // Every name is ASCII: no look-up in the table of keys.
        std::sort(names.begin(), names.end(), [&](const QByteArray &a, const QByteArray &b) {
            const qsizetype common = std::min(a.size(), b.size());
            for (qsizetype i = 0; i < common; ++i) {
                const auto ca = (unsigned char)lowered(a[i]);
                const auto cb = (unsigned char)lowered(b[i]);
                if (ca != cb)
                    return ca < cb;
            }
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        return;
    }
    std::sort(names.begin(), names.end(), [&](const QByteArray &a, const QByteArray &b) {
        const int byKey = foldedCompare(a, b);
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
