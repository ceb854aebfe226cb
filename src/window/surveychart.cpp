// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/surveychart.h"

#include "report/doubts.h"
#include "sys/localeformats.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace window {

namespace {

// The bars' colours: days not ranked, ranked days, the winner (its bar,
// markers, rank and date), each with 3:1 against the base (the winner's
// date 4.5:1): on a light base blues and a red that read as before, on a
// dark one (a dark desktop theme) lighter ones, where the light base's blue
// had 2:1.
struct ChartColours {
    QColor bar;
    QColor ranked;
    QColor marked;
};
const ChartColours OnLightBase{QColor(0x80, 0x90, 0xA8), QColor(0x20, 0x50, 0xB0), QColor(0xD0, 0x30, 0x30)};
const ChartColours OnDarkBase{QColor(0x70, 0x78, 0x88), QColor(0x5A, 0x8C, 0xE6), QColor(0xF0, 0x60, 0x60)};

// Callers pass the palette's present base and do not keep the result, so a change of theme shows
// at the next repaint. Lightness runs from 0 (black) to 1 (white); exactly 0.5 counts as light.
const ChartColours &coloursOn(const QColor &base)
{
    return base.lightnessF() < 0.5 ? OnDarkBase : OnLightBase;
}
constexpr int Margin = 4;
constexpr int MarkerHalfWidth = 4;
constexpr int MarkerHeight = 6;
constexpr int TickHeight = 5;

// The votes at the top of the scale: the busiest day's, unless it has more
// than BreakFactor times the votes of the next busiest; then a little above
// the next busiest, and the bars above it are drawn cut, so that one huge day
// does not flatten every other bar.
constexpr std::int64_t BreakFactor = 4;

// `most` is the busiest day's count. The loop finds the largest count strictly below it, so days
// tied for busiest are passed over together and would be cut together. With no smaller count above
// zero there is nothing to protect, and `most` stays the top. Callers pass at least 1, so the
// result is never zero and paintEvent can divide by it.
std::int64_t scaleTopOf(const std::vector<report::ChartBand> &bands, std::int64_t most)
{
    std::int64_t next = 0;
    for (const report::ChartBand &band : bands) {
        for (const report::ChartDay &day : band.days) {
            if (day.votes < most)
                next = std::max(next, day.votes);
        }
    }
    // The quarter is rounded up, so the top lies above the next busiest bar even for tiny counts.
    // With 100 and 10 votes, 100 > 40 gives 10 + 13 / 4 = 13; with 40 and 10, 40 > 40 fails and
    // the top is 40.
    return next > 0 && most > BreakFactor * next ? next + (next + 3) / 4 : most;
}

QColor colourOf(const report::ChartDay &day, const QColor &base)
{
    const ChartColours &colours = coloursOn(base);
    // Rank 1 is the winner and must be tested first, since it also passes the test for ranked
    // days; rank 0 means the day is not ranked.
    return day.rank == 1 ? colours.marked : day.rank > 0 ? colours.ranked : colours.bar;
}

// A small triangle pointing at (x, tip), from above (down) or below (up).
enum class Pointing { Down, Up };
void drawTriangle(QPainter &painter, int x, int tip, int height, Pointing pointing, const QColor &colour, int halfWidth)
{
    // y grows downwards, so a triangle pointing down has its base at the smaller y.
    const int base = pointing == Pointing::Down ? tip - height : tip + height;
    const QPolygon triangle({QPoint(x - halfWidth, base), QPoint(x + halfWidth, base), QPoint(x, tip)});
    // Saving and restoring keeps the caller's pen and brush as they were; paintEvent calls this
    // between its other drawing.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(triangle);
    painter.restore();
}

} // namespace

// Bands, formats and ranked dates are copied, so the chart does not need the report after
// construction. The list of ranked dates is cut at RankedShown, and without a winner the marked
// date is a null QDate.
SurveyChart::SurveyChart(const report::RankedReport &report, const sys::DateFormats &formats, QWidget *parent)
    : QWidget(parent)
    , m_bands(report.chart)
    , m_formats(formats)
    , m_ranked(report.ranked.begin(),
               report.ranked.begin() + qsizetype(std::min(report.ranked.size(), report::RankedShown)))
    , m_marked(report.winner() ? report.winner()->date : QDate())
{
    setObjectName(QStringLiteral("VerifyChart"));
    for (const report::ChartBand &band : m_bands) {
        for (const report::ChartDay &day : band.days)
            m_most = std::max(m_most, day.votes);
    }
    // This has to come after the search for the busiest day and before the minimum size, which
    // measures the digits of the scale's top.
    m_scaleTop = scaleTopOf(m_bands, m_most);
    setMinimumSize(minimumSizeHint());
    setAccessibleName(QStringLiteral("Files read per day"));
    setAccessibleDescription(summary());
}

QString SurveyChart::shortDate(const QDate &date) const
{
    return sys::formatDate(m_formats, date);
}

int SurveyChart::dayCount() const
{
    int days = 0;
    for (const report::ChartBand &band : m_bands)
        days += int(band.days.size());
    return days;
}

// The width mirrors plotRect and dayColumns: scale numbers, right margin, the narrowest columns
// and the breaks. 30 days in 2 bands need 30 * 4 + 14 = 134 pixels besides the scale. A change to
// the margins there has to be made here too, or the last columns no longer fit at minimum size.
QSize SurveyChart::minimumSizeHint() const
{
    // Without bands the subtraction would give -1 break.
    const int breaks = std::max(0, int(m_bands.size()) - 1);
    const int scale = fontMetrics().horizontalAdvance(QString::number(m_scaleTop)) + 2 * Margin;
    return {std::max(240, scale + Margin + dayCount() * MinDayWidth + breaks * BreakWidth),
            110 + 2 * fontMetrics().height()};
}

QSize SurveyChart::sizeHint() const
{
    const QSize least = minimumSizeHint();
    return {std::max(420, least.width()), least.height() + 30};
}

// The room above the plot holds either the upper half of the top scale number, which is centred on
// the plot's edge, or the winner's triangle, whichever is taller. Below the axis, three label
// heights are kept: one for the ranks and two for the rows drawBandLabels can fill.
QRect SurveyChart::plotRect() const
{
    const QFontMetrics metrics = fontMetrics();
    const int scaleWidth = metrics.horizontalAdvance(QString::number(m_scaleTop)) + 2 * Margin;
    const int labelHeight = metrics.height() + 2;
    // Below the axis: the ticks, a row of rank numbers and a row of dates.
    return rect().adjusted(scaleWidth, Margin + std::max(labelHeight / 2, MarkerHeight), -Margin,
                           -(TickHeight + 3 * labelHeight + Margin));
}

// Painting, labels and tooltips share this layout, so they agree on where a day lies. The columns
// follow the order of m_bands without gaps in the list, which drawBandLabels relies on when it
// counts its way through them.
std::vector<SurveyChart::DayColumn> SurveyChart::dayColumns() const
{
    std::vector<DayColumn> columns;
    const int days = dayCount();
    if (days == 0)
        return columns;
    const QRect plot = plotRect();
    const int breaks = int(m_bands.size()) - 1;
    // Whole pixels only: a plot 400 wide with 30 days in 2 bands gives (400 - 14) / 30 = 12, and
    // the 26 pixels left over stay empty at the right. In a plot that is too narrow, columns keep
    // MinDayWidth and run past its edge.
    const int dayWidth = std::max(MinDayWidth, (plot.width() - breaks * BreakWidth) / days);
    int left = plot.left();
    for (const report::ChartBand &band : m_bands) {
        for (const report::ChartDay &day : band.days) {
            columns.push_back({day, left, dayWidth});
            left += dayWidth;
        }
        left += BreakWidth;
    }
    return columns;
}

QString SurveyChart::summary() const
{
    if (m_bands.empty())
        return QStringLiteral("No file voted.");
    QStringList stretches;
    // Reading the first and last day requires that no band is empty.
    for (const report::ChartBand &band : m_bands)
        stretches
            << QStringLiteral("%1 to %2").arg(shortDate(band.days.front().date), shortDate(band.days.back().date));
    // The arg with two strings fills %1 and %2 in one pass; the one after it then fills the lowest
    // marker left, %3.
    QString text = QStringLiteral("Files read per day, in %1: %2. The busiest day has %3. ")
                       .arg(m_bands.size() == 1 ? QStringLiteral("one stretch")
                                                : QStringLiteral("%1 stretches apart").arg(m_bands.size()),
                            stretches.join(QStringLiteral("; ")))
                       .arg(m_most == 1 ? QStringLiteral("1 vote") : QStringLiteral("%1 votes").arg(m_most));
    QStringList ranked;
    for (std::size_t i = 0; i < m_ranked.size(); ++i)
        ranked << QStringLiteral("%1: %2, %3 %4%5")
                      .arg(i + 1)
                      .arg(report::dayText(m_ranked[i]))
                      .arg(m_ranked[i].votes)
                      .arg(m_ranked[i].votes == 1 ? QStringLiteral("vote") : QStringLiteral("votes"),
                           i == 0 ? QStringLiteral(", the date found") : QString());
    return text + QStringLiteral("Marked: ") + ranked.join(QStringLiteral("; ")) + u'.';
}

// x is the right edge of the column before the gap. The strokes span x + 2 to x + 11, inside the
// 14 pixels of BreakWidth, so a change to that width concerns these offsets too.
void SurveyChart::drawBreak(QPainter &painter, int x, int bottom) const
{
    // Two slanted strokes across the axis: the days between are left out.
    painter.drawLine(x + 2, bottom + 4, x + 6, bottom - 4);
    painter.drawLine(x + 7, bottom + 4, x + 11, bottom - 4);
}

void SurveyChart::drawRankLabels(QPainter &painter, const std::vector<DayColumn> &columns, int top) const
{
    // The winner's number first, then the others where they do not overlap one already drawn.
    std::vector<const DayColumn *> ranked;
    // The pointers refer into `columns`, which must not change while they are in use.
    for (const DayColumn &column : columns) {
        if (column.day.rank > 0)
            ranked.push_back(&column);
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const DayColumn *a, const DayColumn *b) { return a->day.rank < b->day.rank; });
    std::vector<QRect> taken;
    const QFontMetrics metrics = painter.fontMetrics();
    for (const DayColumn *column : ranked) {
        const QString number = QString::number(column->day.rank);
        // The two spare pixels keep neighbouring numbers from touching. In columns 4 wide at 100
        // and 104, boxes 9 wide start at 98 and 102 and overlap, so only the better rank gets its
        // number; the other day keeps its mark below the axis.
        const int width = metrics.horizontalAdvance(number) + 2;
        const QRect box(column->left + column->width / 2 - width / 2, top, width, metrics.height());
        if (std::any_of(taken.begin(), taken.end(), [&box](const QRect &other) { return other.intersects(box); }))
            continue;
        taken.push_back(box);
        painter.setPen(column->day.rank == 1 ? coloursOn(palette().base().color()).marked : palette().text().color());
        painter.drawText(box, Qt::AlignCenter, number);
    }
}

void SurveyChart::drawBandLabels(QPainter &painter, const std::vector<DayColumn> &columns, int top) const
{
    // Each band is named by the date of its best-ranked day, under that day,
    // the winner's first; a name that would run into one already drawn is left
    // out (the rank numbers above still tell the day).
    std::vector<const DayColumn *> named;
    // Index of the band's first column; it advances by the band's length, in step with the order
    // dayColumns produces.
    std::size_t first = 0;
    for (const report::ChartBand &band : m_bands) {
        const DayColumn *best = nullptr;
        for (std::size_t i = first; i < first + band.days.size(); ++i) {
            // On equal ranks the earlier column stays. A band without a ranked day gets no name.
            if (columns[i].day.rank > 0 && (!best || columns[i].day.rank < best->day.rank))
                best = &columns[i];
        }
        if (best)
            named.push_back(best);
        first += band.days.size();
    }
    std::sort(named.begin(), named.end(),
              [](const DayColumn *a, const DayColumn *b) { return a->day.rank < b->day.rank; });
    const QFontMetrics metrics = painter.fontMetrics();
    const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
    std::vector<QRect> taken;
    for (const DayColumn *column : named) {
        const QString label = shortDate(column->day.date);
        const int width = metrics.horizontalAdvance(label) + 2;
        // Centred under the day but kept inside the widget: a label 60 wide around x = 230 in a
        // widget of 240 would start at 200 and is moved to 180. The inner max keeps the upper
        // bound from falling below 0, which std::clamp does not allow.
        const int left =
            std::clamp(column->left + column->width / 2 - width / 2, 0, std::max(0, this->width() - width));
        // Two rows: a name that would run into one already drawn goes to the second.
        for (const int row : {0, 1}) {
            const QRect box(left, top + row * (metrics.height() + 2), width, metrics.height());
            // The names already drawn are widened sideways only, so one in the first row does not
            // block the second. When both rows are taken, the loop ends and nothing is drawn.
            if (std::any_of(taken.begin(), taken.end(),
                            [&](const QRect &other) { return other.adjusted(-gap, 0, gap, 0).intersects(box); }))
                continue;
            taken.push_back(box);
            painter.setPen(column->day.rank == 1 ? coloursOn(palette().base().color()).marked
                                                 : palette().text().color());
            painter.drawText(box, Qt::AlignCenter, label);
            break;
        }
    }
}

void SurveyChart::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const std::vector<DayColumn> columns = dayColumns();
    if (columns.empty())
        return;
    const QRect plot = plotRect();
    for (const DayColumn &column : columns) {
        // One pixel of the column stays blank, so that neighbouring bars do not merge.
        const int barWidth = column.width >= 3 ? column.width - 1 : column.width;
        if (column.day.rank == 1)
            drawTriangle(painter, column.left + barWidth / 2, plot.top(), MarkerHeight, Pointing::Down,
                         coloursOn(palette().base().color()).marked, MarkerHalfWidth);
        if (column.day.rank > 0) // as wide as the day's column at most, so that neighbours stay apart
            drawTriangle(painter, column.left + barWidth / 2, plot.bottom() + 2, TickHeight, Pointing::Up,
                         colourOf(column.day, palette().base().color()), std::clamp(barWidth / 2, 1, MarkerHalfWidth));
        // The minimum height below would otherwise give a day without votes a bar. The marks come
        // before this test because they depend on rank alone.
        if (column.day.votes == 0)
            continue;
        // Counts above the scale are held to its top. In a plot 120 high with a top of 13, 100
        // votes fill all 120 pixels and 10 votes give 92; a share that rounds down to 0 is raised
        // to MinBarHeight.
        const int height =
            std::max(MinBarHeight,
                     int(double(plot.height()) * double(std::min(column.day.votes, m_scaleTop)) / double(m_scaleTop)));
        // QRect's bottom() is the last row inside the rectangle, hence the + 1: a bar of full
        // height then starts exactly at the plot's top.
        painter.fillRect(QRect(column.left, plot.bottom() - height + 1, barWidth, height),
                         colourOf(column.day, palette().base().color()));
        if (column.day.votes > m_scaleTop) // cut: it runs far above the scale
            painter.fillRect(QRect(column.left, plot.top() + plot.height() / 6, barWidth, 3), palette().base());
    }

    // The axes are drawn after the bars, which would otherwise cover the bottom line.
    painter.setPen(palette().text().color());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    for (std::size_t i = 1; i < columns.size(); ++i) {
        // Columns within a band adjoin exactly, so a difference here can only be the gap
        // dayColumns leaves between bands.
        if (columns[i].left != columns[i - 1].left + columns[i - 1].width)
            drawBreak(painter, columns[i - 1].left + columns[i - 1].width, plot.bottom());
    }
    const QFontMetrics metrics = painter.fontMetrics();
    const int labelHeight = metrics.height() + 2;
    // Reaching half a label beyond the plot at both ends centres the top number on the plot's
    // upper edge and the 0 on the axis.
    const QRect scale(0, plot.top() - labelHeight / 2, plot.left() - Margin, plot.height() + labelHeight);
    painter.drawText(scale, Qt::AlignRight | Qt::AlignTop, QString::number(m_scaleTop));
    painter.drawText(scale, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
    drawRankLabels(painter, columns, plot.bottom() + 2 + TickHeight);
    drawBandLabels(painter, columns, plot.bottom() + 2 + TickHeight + labelHeight);
}

bool SurveyChart::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const QPoint at = static_cast<QHelpEvent *>(event)->pos();
    for (const DayColumn &column : dayColumns()) {
        // Only x is compared, so the pointer finds a day above a short bar or over the labels as
        // well. The right edge is excluded, which leaves a shared border to one day and a break to
        // none.
        if (at.x() >= column.left && at.x() < column.left + column.width) {
            QString tip = QStringLiteral("%1: %2").arg(shortDate(column.day.date)).arg(column.day.votes);
            tip += column.day.votes == 1 ? QStringLiteral(" vote") : QStringLiteral(" votes");
            if (column.day.rank > 0)
                tip += QStringLiteral(", ranked %1").arg(column.day.rank);
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
            return true;
        }
    }
    // Reached over a break or beside the columns: a hint still showing for another day is taken
    // down, and ignoring the event tells Qt that no hint was given here.
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace window
