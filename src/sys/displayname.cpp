// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/displayname.h"

#include <QStringList>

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

QString escaped(unsigned char byte)
{
    return QStringLiteral("\\x") + QString::number(byte, 16).rightJustified(2, u'0').toUpper();
}

} // namespace

QString displayName(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype validStart = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = bytes[at] == '/' ? 0 : validSequenceAt(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + validStart, at - validStart);
        text += escaped(bytes[at] == '/' ? '\\' : static_cast<unsigned char>(bytes[at]));
        ++at;
        validStart = at;
    }
    text += QString::fromUtf8(bytes.constData() + validStart, at - validStart);
    return text;
}

QString displayHostPath(const QByteArray &hostPath)
{
    QStringList names;
    for (const QByteArray &name : hostPath.split('/'))
        names << displayName(name);
    return names.join(u'/');
}

QString displayEntryName(const QByteArray &name)
{
    return displayName(nameInDrivePath(name));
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
