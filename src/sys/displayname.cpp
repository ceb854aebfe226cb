// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/displayname.h"

#include <QStringList>

#include <algorithm>

namespace sys {

namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when the
// byte there does not start one (stray continuation bytes, overlong forms,
// surrogates and code points past U+10FFFF are not valid).
qsizetype validSequenceAt(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

// The code point of a valid sequence.
char32_t codePointAt(const QByteArray &bytes, qsizetype at, qsizetype length)
{
    const auto byte = [&](qsizetype i) { return char32_t(static_cast<unsigned char>(bytes[at + i])); };
    static constexpr char32_t LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = byte(0) & LeadBits[length];
    for (qsizetype i = 1; i < length; ++i)
        code = (code << 6) | (byte(i) & 0x3F);
    return code;
}

// Control characters, shown by no font, and the bidirectional controls,
// which reorder the text around them so that a name can read as another
// ("txt.exe" shown as "exe.txt").
bool isHiddenCodePoint(char32_t code)
{
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        return true;
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
}

QString escaped(unsigned char byte)
{
    return QStringLiteral("\\x") + QString::number(byte, 16).rightJustified(2, u'0').toUpper();
}

// What a "/" stands for in the bytes being shown.
enum class Slash { CarriedBackslash, Itself };

// Valid text is decoded a run at a time, the bytes written out between runs.
QString shown(const QByteArray &bytes, Slash slash)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype at = 0;
    const auto endRun = [&] { text += QString::fromUtf8(bytes.constData() + runStart, at - runStart); };
    while (at < bytes.size()) {
        const qsizetype length = validSequenceAt(bytes, at);
        const bool carried = slash == Slash::CarriedBackslash && bytes[at] == '/';
        if (length > 0 && !carried && !isHiddenCodePoint(codePointAt(bytes, at, length))) {
            at += length;
            continue;
        }
        endRun();
        if (carried)
            text += escaped('\\');
        for (qsizetype i = 0; !carried && i < std::max<qsizetype>(length, 1); ++i)
            text += escaped(static_cast<unsigned char>(bytes[at + i]));
        at += std::max<qsizetype>(length, 1);
        runStart = at;
    }
    endRun();
    return text;
}

} // namespace

QString displayName(const QByteArray &bytes)
{
    return shown(bytes, Slash::CarriedBackslash);
}

QString displayHostPath(const QByteArray &hostPath)
{
    QStringList names;
    for (const QByteArray &name : hostPath.split('/'))
        names << displayEntryName(name);
    return names.join(u'/');
}

QString displayEntryName(const QByteArray &name)
{
    return displayName(nameInDrivePath(name));
}

QString displayTypedText(const QByteArray &text)
{
    return shown(text, Slash::Itself);
}

QByteArray nameInDrivePath(const QByteArray &name)
{
    QByteArray carried = name;
    return carried.replace('\\', '/');
}

QByteArray nameFromDrivePath(const QByteArray &carried)
{
    QByteArray name = carried;
    return name.replace('/', '\\');
}

} // namespace sys
