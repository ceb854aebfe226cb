// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/surveychart.h"

#include "sys/localeformats.h"

#include <QPainter>

#include <algorithm>

namespace app {

namespace {

// Turns a ranked report into a painted bar chart and a one-sentence summary used as tooltip and
// accessible description. The constructor copies the days and the winning date and finds the
// highest vote count; nothing here changes them afterwards. Each paint works from those values: it
// reserves room for the labels, has the days folded into at most one column per pixel, then draws
// bars, axes and labels.
const QColor BarColour(0x60, 0x80, 0xB0);
const QColor MarkedColour(0xD0, 0x30, 0x30);
constexpr int Margin = 4;
constexpr int MarkerHalfWidth = 4;
constexpr int MarkerHeight = 6;

QString shortDate(const QDate &date)
{
    return sys::formatDate(sys::currentFormats(), date);
}

// A small triangle pointing down at the winning day's bar, seen even where
// bars are a pixel wide.
void drawMarker(QPainter &painter, int x, int top)
{
    const QPolygon triangle({QPoint(x - MarkerHalfWidth, top - MarkerHeight),
                             QPoint(x + MarkerHalfWidth, top - MarkerHeight), QPoint(x, top)});
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(MarkedColour);
    painter.drawPolygon(triangle);
    painter.restore();
}

} // namespace

// Without a winner the marked date is a null QDate, which equals no valid day, so no such day is
// marked.
SurveyChart::SurveyChart(const report::RankedReport &report, QWidget *parent)
    : QWidget(parent), m_days(report.chart), m_marked(report.winner() ? report.winner()->date : QDate())
{
    setObjectName(QStringLiteral("VerifyChart"));
    setMinimumSize(240, 110);
    // The maximum starts at 1, so it stays a valid divisor for bar heights even when no day has
    // votes. summary() reads it, so this loop must come first.
    for (const report::ChartDay &day : m_days)
        m_most = std::max(m_most, day.votes);
    setAccessibleName(QStringLiteral("Files read per day"));
    setAccessibleDescription(summary());
    setToolTip(summary());
}

QSize SurveyChart::sizeHint() const
{
    return {420, 140};
}

QString SurveyChart::summary() const
{
    if (m_days.empty())
        return QStringLiteral("No file voted.");
    const auto marked = std::find_if(m_days.begin(), m_days.end(),
                                     [this](const report::ChartDay &day) { return day.date == m_marked; });
    const std::int64_t markedVotes = marked != m_days.end() ? marked->votes : 0;
    return QStringLiteral("Files read per day from %1 to %2; the date found, %3, has %4 of them; "
                          "the busiest day has %5.")
        .arg(shortDate(m_days.front().date), shortDate(m_days.back().date), shortDate(m_marked))
        .arg(markedVotes)
        .arg(m_most);
}

std::vector<SurveyChart::Column> SurveyChart::columns(int count) const
{
    std::vector<Column> shown(std::size_t(std::max(count, 0)));
    if (shown.empty())
        return shown;
    const auto days = std::int64_t(m_days.size());
    for (std::int64_t i = 0; i < days; ++i) {
        // Spreads the days evenly in order: with 10 days and 4 columns, days 0-2 go to column 0,
        // 3-4 to 1, 5-7 to 2 and 8-9 to 3. The index stays below count because i is below days.
        Column &column = shown[std::size_t(i * count / days)];
        column.votes = std::max(column.votes, m_days[std::size_t(i)].votes);
        // One marked day marks its whole column, even when the column's height comes from a busier
        // neighbour.
        column.marked = column.marked || m_days[std::size_t(i)].date == m_marked;
    }
    return shown;
}

void SurveyChart::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (m_days.empty())
        return;

    const QFontMetrics metrics = painter.fontMetrics();
    const QString top = QString::number(m_most);
    const int scaleWidth = metrics.horizontalAdvance(top) + 2 * Margin;
    const int labelHeight = metrics.height() + 2;
    // The space above the plot holds the marker or the upper half of the top scale label,
    // whichever is taller.
    const QRect plot =
        rect().adjusted(scaleWidth, Margin + std::max(labelHeight / 2, MarkerHeight), -Margin, -labelHeight - Margin);

    const int columnCount = std::min<int>(plot.width(), int(m_days.size()));
    const std::vector<Column> shown = columns(columnCount);
    // Kept fractional so that rounding does not add up across the plot: 350 pixels for 100 days
    // give slots of 3.5 and bars 2 wide, starting at 0, 3, 7 and 10.
    const double slot = double(plot.width()) / double(columnCount);
    // A gap between bars only where they are wide enough to keep one.
    const int barWidth = slot >= 3 ? int(slot) - 1 : std::max(1, int(slot));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Column &column = shown[i];
        const int left = plot.left() + int(double(i) * slot);
        // Comes before the zero-vote check, so a marked column without votes still gets its
        // marker.
        if (column.marked)
            drawMarker(painter, left + barWidth / 2, plot.top());
        if (column.votes == 0)
            continue;
        const int height = std::max(1, int(double(plot.height()) * double(column.votes) / double(m_most)));
        painter.fillRect(QRect(left, plot.bottom() - height + 1, barWidth, height),
                         column.marked ? MarkedColour : BarColour);
    }

    painter.setPen(palette().text().color());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    // Reaches half a label beyond the plot at both ends, which centres the two numbers on the top
    // edge and the baseline.
    const QRect scale(0, plot.top() - labelHeight / 2, scaleWidth - Margin, plot.height() + labelHeight);
    painter.drawText(scale, Qt::AlignRight | Qt::AlignTop, top);
    painter.drawText(scale, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
    const QRect labels(plot.left(), plot.bottom() + 2, plot.width(), labelHeight);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, shortDate(m_days.front().date));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, shortDate(m_days.back().date));
}

} // namespace app
