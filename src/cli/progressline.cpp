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
        const double share = 100.0 * double(entries) / double(estimatedEntries);
        text += QStringLiteral(" %1%").arg(int(std::min(share, 99.0)));
    }
    text += entries == 1 ? QStringLiteral(" 1 entry") : QStringLiteral(" %1 entries").arg(entries);
    if (seconds > 0)
        text += QStringLiteral(", %1 entries/s").arg(qint64(double(entries) / seconds));
    return text;
}

ProgressLine::ProgressLine(char driveLetter, std::uint64_t estimatedEntries, Shown shown)
    : m_letter(driveLetter), m_estimate(estimatedEntries), m_enabled(shown == Shown::OnTerminal)
{
}

ProgressLine::Shown ProgressLine::forStandardError()
{
    return isatty(STDERR_FILENO) ? Shown::OnTerminal : Shown::Never;
}

void ProgressLine::show(std::int64_t entries, double seconds)
{
    if (!m_enabled)
        return;
    // "\r" returns to the start of the line, "\033[K" erases what a longer line left.
    std::fprintf(stderr, "\r%s\033[K", progressText(m_letter, entries, seconds, m_estimate).toLocal8Bit().constData());
    std::fflush(stderr);
    m_drawn = true;
}

void ProgressLine::clear()
{
    if (!m_drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}

} // namespace cli
