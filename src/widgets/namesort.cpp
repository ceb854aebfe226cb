#include "widgets/namesort.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <vector>

namespace widgets {

// Sort keys are made once per name, so that a directory of many thousands
// of names sorts in the time of plain comparisons. Names are case-folded
// first: under the C locale the collator compares code points and would
// otherwise put every capital before every small letter.
void sortNamesWithoutCase(QList<QByteArray> &names)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QByteArray &name : std::as_const(names))
        keys.push_back(collator.sortKey(QString::fromUtf8(name).toCaseFolded()));
    std::vector<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });
    QList<QByteArray> sorted;
    sorted.reserve(names.size());
    for (qsizetype index : order)
        sorted.append(names[index]);
    names = std::move(sorted);
}

} // namespace widgets
