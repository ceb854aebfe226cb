// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/surveychart.h"

#include <QPainter>

#include <algorithm>

namespace app {

namespace {

const QColor BarColour(0x60, 0x80, 0xB0);
const QColor MarkedColour(0xD0, 0x30, 0x30);

} // namespace

SurveyChart::SurveyChart(std::vector<scan::DateVotes> days, const QDate &marked, QWidget *parent)
    : QWidget(parent), m_days(std::move(days)), m_marked(marked)
{
    setObjectName(QStringLiteral("VerifyChart"));
    setMinimumSize(240, 90);
    setToolTip(QStringLiteral("Files read per day, the %1 days up to the date found").arg(m_days.size()));
}

QSize SurveyChart::sizeHint() const
{
    return {360, 120};
}

void SurveyChart::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (m_days.empty())
        return;

    const QFontMetrics metrics = painter.fontMetrics();
    const int labelHeight = metrics.height() + 2;
    const QRect plot = rect().adjusted(4, 4, -4, -labelHeight - 2);
    std::int64_t most = 1;
    for (const scan::DateVotes &day : m_days)
        most = std::max(most, day.votes);

    const double slot = double(plot.width()) / double(m_days.size());
    const int barWidth = std::max(1, int(slot) - 1);
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        const scan::DateVotes &day = m_days[i];
        if (day.votes == 0)
            continue;
        const int height = std::max(1, int(double(plot.height()) * double(day.votes) / double(most)));
        const QRect bar(plot.left() + int(double(i) * slot), plot.bottom() - height + 1, barWidth, height);
        painter.fillRect(bar, day.date == m_marked ? MarkedColour : BarColour);
    }
    painter.setPen(palette().text().color());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    const QRect labels(plot.left(), plot.bottom() + 2, plot.width(), labelHeight);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, m_days.front().date.toString(Qt::ISODate));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, m_days.back().date.toString(Qt::ISODate));
}

} // namespace app
