// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/sortkey.h"

#include <QString>

#include <unicode/ucol.h>

#include <algorithm>

namespace names {

namespace {

bool isAscii(QByteArrayView name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; });
}

bool hasCapital(QByteArrayView name)
{
    return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The collator a QCollator of the locale uses, case-insensitive: the same
// settings give the same order, so that the lists agree with any other
// sorting the program does through Qt.
UCollator *openCollator(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return nullptr;
    const QByteArray name = locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return collator;
}

} // namespace

SortKeyMaker::SortKeyMaker(const QLocale &locale) : m_collator(openCollator(locale)) { }

SortKeyMaker::~SortKeyMaker()
{
    if (m_collator)
        ucol_close(m_collator);
}

bool SortKeyMaker::isOwnKey(QByteArrayView name) const
{
    return !m_collator && isAscii(name) && !hasCapital(name);
}

// Without a collator, ASCII is folded here; other text is folded as Unicode
// says. The collator's key ends with a zero byte, which is left out: no key
// holds another zero, so keys compare as before.
QByteArrayView SortKeyMaker::keyOf(QByteArrayView name)
{
    if (!m_collator && isAscii(name)) {
        m_key = name.toByteArray();
        for (char &c : m_key) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return m_key;
    }
    const QString folded = QString::fromUtf8(name).toCaseFolded();
    if (!m_collator) {
        m_key = folded.toUtf8();
        return m_key;
    }
    const auto text = reinterpret_cast<const UChar *>(folded.utf16());
    const auto length = std::int32_t(folded.size());
    const qsizetype room = 16 + 2 * folded.size();
    if (m_key.size() < room)
        m_key.resize(room);
    std::int32_t size = ucol_getSortKey(m_collator, text, length, reinterpret_cast<uint8_t *>(m_key.data()),
                                        std::int32_t(m_key.size()));
    if (size > m_key.size()) {
        m_key.resize(size);
        size = ucol_getSortKey(m_collator, text, length, reinterpret_cast<uint8_t *>(m_key.data()), size);
    }
    return QByteArrayView(m_key.constData(), std::max(size - 1, 0));
}

} // namespace names
