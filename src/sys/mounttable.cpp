// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/mounttable.h"

#include <fcntl.h>
#include <unistd.h>

namespace sys {

namespace {

// The `highest` parameter caps the first digit of an escape at 3, since "\377" is 255, the largest
// value a byte holds.
bool isOctalDigit(char c, char highest = '7')
{
    return c >= '0' && c <= highest;
}

// A line is "ID PARENT MAJ:MIN ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER".
std::optional<MountEntry> parseLine(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(' ');
    // The optional fields vary in number, so the separator is searched for from index 6, just past
    // the six fixed fields. A missing one gives -1, which the next check rejects along with a line
    // that ends before its source. An empty line, such as the one after the final newline, drops
    // out here too.
    const qsizetype dash = fields.indexOf("-", 6);
    if (dash < 6 || dash + 2 >= fields.size())
        return std::nullopt;
    MountEntry entry;
    entry.id = fields[0];
    entry.parentId = fields[1];
    entry.device = fields[2];
    entry.root = unescapeMountField(fields[3]);
    entry.mountPoint = unescapeMountField(fields[4]);
    entry.options = fields[5];
    entry.fsType = unescapeMountField(fields[dash + 1]);
    entry.source = unescapeMountField(fields[dash + 2]);
    if (dash + 3 < fields.size())
        entry.superOptions = unescapeMountField(fields[dash + 3]);
    if (entry.mountPoint.isEmpty() || entry.mountPoint[0] != '/')
        return std::nullopt;
    return entry;
}

} // namespace

QByteArray unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // All three digits must lie inside the field, else the backslash is kept as an ordinary
        // character. For "\040" the sum is 0 * 64 + 4 * 8 + 0 = 32, a space. Decoded bytes are not
        // scanned again, so "\134040" yields the text "\040".
        const bool escape = field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1], '3')
            && isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3]);
        if (escape) {
            out.append(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

QList<MountEntry> parseMountTable(const QByteArray &text)
{
    QList<MountEntry> entries;
    for (const QByteArray &line : text.split('\n')) {
        if (auto entry = parseLine(line))
            entries.append(std::move(*entry));
    }
    return entries;
}

std::optional<QByteArray> readMountTableText(const QByteArray &path)
{
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    ::close(fd);
    // A read error discards what was gathered so far, so a caller does not take a partial table
    // for a whole one.
    if (got < 0)
        return std::nullopt;
    return text;
}

bool isPathUnder(const QByteArray &path, const QByteArray &folder)
{
    // The root needs its own case: the test below wants a "/" right after the folder's name, and
    // in "/home" the character at index 1 is "h".
    if (folder == "/")
        return path.startsWith('/');
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// The result points into `table`, so it is valid only while that list lives unchanged.
const MountEntry *mountHolding(const QList<MountEntry> &table, const QByteArray &hostPath)
{
    const MountEntry *deepest = nullptr;
    for (const MountEntry &entry : table) {
        // Mount points that contain the same path and have equal length are identical, so ">="
        // lets the later mount win.
        if (isPathUnder(hostPath, entry.mountPoint)
            && (!deepest || entry.mountPoint.size() >= deepest->mountPoint.size()))
            deepest = &entry;
    }
    return deepest;
}

} // namespace sys
