// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progressline.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace cli {

QString progressText(char driveLetter, std::int64_t entries, double seconds, std::uint64_t estimatedEntries)
{
    QString text = QChar::fromLatin1(driveLetter) + u':';
    if (estimatedEntries > 0) {
        // Worked in double: 45 entries of 120 give 37.5, cut to 37 by the int conversion; 130 of
        // 120 give 108.3, held at 99.
        const double share = 100.0 * double(entries) / double(estimatedEntries);
        text += QStringLiteral(" %1%").arg(int(std::min(share, 99.0)));
    }
    text += entries == 1 ? QStringLiteral(" 1 entry") : QStringLiteral(" %1 entries").arg(entries);
    // No rate before any time has passed, which also keeps the division from a zero divisor.
    if (seconds > 0)
        text += QStringLiteral(", %1 entries/s").arg(qint64(double(entries) / seconds));
    return text;
}

ProgressLine::ProgressLine(char driveLetter, std::uint64_t estimatedEntries, Shown shown)
    : m_letter(driveLetter)
    , m_estimate(estimatedEntries)
    , m_enabled(shown != Shown::Never)
    , m_plain(shown == Shown::OnPlainTerminal)
{
}

ProgressLine::Shown ProgressLine::forStandardError()
{
    if (!isatty(STDERR_FILENO))
        return Shown::Never;
    // An empty NO_COLOR counts as unset and leaves the escape sequences on.
    const bool plain = qgetenv("TERM") == "dumb" || !qEnvironmentVariableIsEmpty("NO_COLOR");
    return plain ? Shown::OnPlainTerminal : Shown::OnTerminal;
}

void ProgressLine::show(std::int64_t entries, double seconds)
{
    if (!m_enabled)
        return;
    // "\r" returns to the start of the line, "\033[K" (or blanks) erases what a longer line left.
    QByteArray line = progressText(m_letter, entries, seconds, m_estimate).toLocal8Bit();
    const qsizetype length = line.size();
    // Blanks cover the tail of the line before: 26 bytes after 30 get 4 blanks, a longer line gets
    // none.
    if (m_plain)
        line.append(QByteArray(std::max<qsizetype>(0, m_drawnLength - length), ' '));
    else
        line.append("\033[K");
    std::fprintf(stderr, "\r%s", line.constData());
    // The length without its padding, so that the blanks don't add up from one redraw to the next.
    m_drawnLength = length;
    std::fflush(stderr);
    m_drawn = true;
}

void ProgressLine::clear()
{
    // A second call writes nothing, such as the destructor's after an explicit clear.
    if (!m_drawn)
        return;
    // The last "\r" puts the cursor back at the start, ahead of the blanks just written.
    if (m_plain)
        std::fprintf(stderr, "\r%s\r", QByteArray(m_drawnLength, ' ').constData());
    else
        std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}

} // namespace cli
