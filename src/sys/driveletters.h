// SPDX-License-Identifier: GPL-3.0-or-later
// Drive letters that stay, the way the platform remembers them: C: is the
// volume of "/"; A: and B: are never given; a volume seen for the first time
// takes the lowest free letter from D:; a letter stays with its volume while
// the volume is away, so that it never moves to another volume because some
// other volume went; when no letter is free, the letter of the volume not
// seen for the longest time is given again.
//
// The remembered letters are a value (LetterState) with a text form, so
// that the rule is a pure function and the file that keeps it for the user
// (sys/letterstatefile.h) only reads and writes it.
#pragma once

#include "sys/mountinfo.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <optional>

namespace sys {

struct RememberedLetter {
    char letter = '\0'; // D to Z
    qint64 lastSeen = 0; // seconds since the epoch, when its volume was last mounted
    QByteArray identity; // Drive::identity
    bool operator==(const RememberedLetter &) const = default;
};

struct LetterState {
    QList<RememberedLetter> letters;
    bool operator==(const LetterState &) const = default;
};

// The state's text: a header line, then one line per letter.
QByteArray letterStateText(const LetterState &state);
// The state of a text; none when it is damaged (any line that cannot be
// read, a letter given twice, a volume with two letters). An empty text is
// an empty state (a file made but never written).
std::optional<LetterState> parseLetterState(const QByteArray &text);

// Gives letters to the volumes (as volumesOfMountTable returns them, "/"
// first) by the rule above and records them in `state`, seen at `now`.
// Returns the drives that have a letter, by letter; a volume finds none only
// when all 23 letters are held by volumes mounted now. `reserved` letters
// (folders shown as drives) are given to no volume.
QList<Drive> assignLetters(LetterState &state, QList<Drive> volumes, qint64 now, const QSet<char> &reserved = {});

} // namespace sys
