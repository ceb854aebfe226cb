// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes a name sorts by in the lists: compared byte by byte, keys put
// names in alphabetical order without regard to case, by the rules of the
// user's language. Under the C locale a key is the UTF-8 of the case-folded
// name; under another locale it is the collator's sort key of the
// case-folded name, at the strength where accents count and case does not.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>

struct UCollator;

namespace names {

class SortKeyMaker
{
public:
    explicit SortKeyMaker(const QLocale &locale);
    ~SortKeyMaker();
    SortKeyMaker(const SortKeyMaker &) = delete;
    SortKeyMaker &operator=(const SortKeyMaker &) = delete;

    // Whether a name is its own key, so that no key need be made or kept:
    // under the C locale, a name in ASCII without capitals.
    bool isOwnKey(QByteArrayView name) const;
    // The key of a name; valid until the next call.
    QByteArrayView keyOf(QByteArrayView name);

private:
    UCollator *m_collator = nullptr; // none under the C locale
    QByteArray m_key;
};

} // namespace names
