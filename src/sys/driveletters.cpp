// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/driveletters.h"

#include <QSet>

#include <algorithm>

namespace sys {

namespace {

// Keeps each volume's drive letter the same from one reading to the next. A state parsed from text
// goes into assignLetters, which matches volumes to it by identity, changes it in place and
// returns the drives to show; letterStateText turns the result back into text. Remembered volumes
// are settled first, then newcomers take what is left. Nothing here reads a file or a clock: the
// caller passes both the text and the time.
const QByteArray Header = "folvik drive letters 1";

bool isGivenLetter(char letter)
{
    return letter >= 'D' && letter <= 'Z';
}

std::optional<RememberedLetter> parseLine(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split('\t');
    // The count and length are tested first, so that indexing the letter field cannot run past its
    // end.
    if (fields.size() != 3 || fields[0].size() != 1 || !isGivenLetter(fields[0][0]))
        return std::nullopt;
    bool ok = false;
    const qint64 seen = fields[1].toLongLong(&ok);
    const QByteArray identity = QByteArray::fromPercentEncoding(fields[2]);
    if (!ok || identity.isEmpty())
        return std::nullopt;
    return RememberedLetter{fields[0][0], seen, identity};
}

// The letter for a volume seen for the first time: the lowest one that no
// volume holds, else the one of the volume away for the longest time.
std::optional<char> letterForNewVolume(LetterState &state, const QSet<QByteArray> &mountedNow,
                                       const QSet<char> &reserved)
{
    QSet<char> held = reserved;
    // Volumes that are away hold their letters too: with D and F remembered and E reserved, a
    // newcomer gets G.
    for (const RememberedLetter &remembered : state.letters)
        held.insert(remembered.letter);
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if (!held.contains(letter))
            return letter;
    }
    auto oldest = state.letters.end();
    for (auto it = state.letters.begin(); it != state.letters.end(); ++it) {
        // A mounted volume never loses its letter here. On equal times the strict comparison keeps
        // the entry that comes first in the list.
        if (!mountedNow.contains(it->identity) && !reserved.contains(it->letter)
            && (oldest == state.letters.end() || it->lastSeen < oldest->lastSeen))
            oldest = it;
    }
    if (oldest == state.letters.end())
        return std::nullopt;
    // Copied before the erase, which invalidates the iterator.
    const char letter = oldest->letter;
    state.letters.erase(oldest);
    return letter;
}

} // namespace

QByteArray letterStateText(const LetterState &state)
{
    QByteArray text = Header + '\n';
    for (const RememberedLetter &remembered : state.letters) {
        // Percent-encoding turns a tab or newline inside an identity into %09 or %0A, so that it
        // cannot break the split into lines and fields when the text is parsed again.
        text += QByteArray(1, remembered.letter) + '\t' + QByteArray::number(remembered.lastSeen) + '\t'
            + remembered.identity.toPercentEncoding("/:@") + '\n';
    }
    return text;
}

std::optional<LetterState> parseLetterState(const QByteArray &text)
{
    if (text.isEmpty())
        return LetterState{};
    QList<QByteArray> lines = text.split('\n');
    if (lines.takeFirst() != Header)
        return std::nullopt;
    LetterState state;
    QSet<char> letters;
    QSet<QByteArray> identities;
    for (const QByteArray &line : lines) {
        // The newline that ends the last entry leaves an empty piece after the split.
        if (line.isEmpty())
            continue;
        const auto remembered = parseLine(line);
        // One bad or repeated entry rejects the whole text, so a caller never gets half a state.
        if (!remembered || letters.contains(remembered->letter) || identities.contains(remembered->identity))
            return std::nullopt;
        letters.insert(remembered->letter);
        identities.insert(remembered->identity);
        state.letters.append(*remembered);
    }
    return state;
}

QList<Drive> assignLetters(LetterState &state, QList<Drive> volumes, qint64 now, const QSet<char> &reserved)
{
    QSet<QByteArray> mountedNow;
    for (const Drive &volume : volumes)
        mountedNow.insert(volume.identity);
    QList<Drive> table;
    QList<Drive> unknown;
    for (Drive &volume : volumes) {
        // This volume skips the state altogether: C is outside the range parseLine accepts, so
        // recording it would make the saved text unreadable.
        if (volume.mountPoint == "/" && table.isEmpty() && volume.letter == 'C') {
            table.append(volume); // the volume of "/" is C:, always
            continue;
        }
        const auto known = std::find_if(state.letters.begin(), state.letters.end(),
                                        [&](const RememberedLetter &r) { return r.identity == volume.identity; });
        if (known == state.letters.end()) {
            unknown.append(volume);
            continue;
        }
        // Updated before the reserved test, so that a volume whose letter a folder covers does not
        // age and lose it as the longest away.
        known->lastSeen = now;
        if (reserved.contains(known->letter))
            continue; // a folder is shown with its letter for now
        volume.letter = known->letter;
        table.append(volume);
    }
    for (Drive &volume : unknown) {
        const auto letter = letterForNewVolume(state, mountedNow, reserved);
        if (!letter)
            continue; // every letter is held by a volume mounted now
        // Recorded at once, so that the next newcomer in this loop finds the letter held.
        state.letters.append(RememberedLetter{*letter, now, volume.identity});
        volume.letter = *letter;
        table.append(volume);
    }
    std::sort(state.letters.begin(), state.letters.end(),
              [](const RememberedLetter &a, const RememberedLetter &b) { return a.letter < b.letter; });
    std::sort(table.begin(), table.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return table;
}

} // namespace sys
