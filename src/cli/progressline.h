// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line progress of a walk on standard error, redrawn in place: the
// share done, of the entries the last survey of the volume counted
// (survey/surveymemory.h), and the entries read
// per second. Drawn only when standard error is a terminal.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace cli {

// The line's text: "T: 37% 120000 entries, 45000 entries/s". The share is
// left out when the estimate is unknown, and kept below 100% while the walk
// runs, since the volume may hold more entries than last time.
QString progressText(char driveLetter, std::int64_t entries, double seconds, std::uint64_t estimatedEntries);

class ProgressLine
{
public:
    // On a terminal that takes escape sequences; on one that does not
    // (TERM=dumb) or whose user asks for none (NO_COLOR), the line is
    // erased with blanks instead.
    enum class Shown { OnTerminal, OnPlainTerminal, Never };
    // estimatedEntries: the entries of the last survey of the volume, 0 when unknown.
    ProgressLine(char driveLetter, std::uint64_t estimatedEntries, Shown shown);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // Whether standard error is a terminal (the only place the line belongs).
    static Shown forStandardError();

    // The estimate when it comes later than the line (it asks the volume).
    void setEstimate(std::uint64_t estimatedEntries) { m_estimate = estimatedEntries; }
    void show(std::int64_t entries, double seconds);
    // Erases the line, so that the result starts on a clean line.
    void clear();

private:
    char m_letter;
    std::uint64_t m_estimate;
    bool m_enabled;
    bool m_drawn = false;
    bool m_plain = false;
    qsizetype m_drawnLength = 0;
};

} // namespace cli
