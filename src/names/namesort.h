// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting names as the lists show them: alphabetical without regard to case
// in the user's locale, exact byte order deciding between names that compare equal.
#pragma once

#include "names/namelist.h"
#include "names/sortkey.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace names {

void sortNamesWithoutCase(NameList &names);

// Sorts the names of one folder as they come, part after part: each part
// is sorted as it is added (on a worker, while the next part is read) and
// merged with the parts before it. Names compare by their sort keys, made
// once per name. A sorter is used by one thread at a time.
class NameSorter
{
public:
    NameSorter();

    void add(NameList part);
    // All the names added, sorted; the sorter is left empty.
    NameList finish();

private:
    // Names in one folder often share their start ("img_0001.jpg",
    // "img_0002.jpg"): the 8 bytes of the key after the start that all keys
    // share, compared as one number, decide most comparisons without reading
    // the keys again.
    static constexpr std::uint32_t OwnKey = ~std::uint32_t(0);
    struct Item {
        quint64 head;
        std::uint32_t name; // index in m_names
        std::uint32_t key; // index in m_keys, or OwnKey
    };

    void addItemsOf(const NameList &part);
    QByteArrayView keyOf(const Item &item) const;
    bool comesBefore(const Item &a, const Item &b) const;
    std::size_t runEnd(std::size_t run) const;
    std::size_t runSize(std::size_t run) const;
    void mergeLastTwoRuns();

    SortKeyMaker m_keyMaker; // for the default locale when the sorter was made
    NameList m_names; // in the order added
    NameList m_keys; // of the names that are not their own key
    std::vector<Item> m_items; // one per name, sorted run after run
    std::vector<std::size_t> m_runStarts; // where each run starts in m_items
    std::vector<Item> m_scratch; // a run moved aside while merged
    qsizetype m_sharedStart = 0; // how many first bytes all keys share
};

} // namespace names
