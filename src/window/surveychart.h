// SPDX-License-Identifier: GPL-3.0-or-later
// A bar chart of the files read per day, in the bands of days the report
// chose (report/chartbands.h): the weeks before the winning date and a few
// days around every ranked date the details list, a break drawn between
// bands that lie apart, so that a date years away never squeezes the rest.
// Each day has a column of its own, at least MinDayWidth pixels wide, so
// two ranked days side by side stay apart; every ranked day is marked
// below the axis (the winner in red, with a triangle above its bar) and
// labelled with its rank where there is room, and each band named by the
// date of its best-ranked day where there is room (in two rows). A bar with
// votes is never thinner than MinBarHeight; a day with far more votes than
// every other is drawn cut, above a scale that fits the others. A
// screen reader gets the same as sentences (the accessible description),
// and a tooltip names the day under the pointer.
#pragma once

#include "report/rankedreport.h"
#include "sys/localeformats.h"

#include <QWidget>

#include <vector>

namespace window {

class SurveyChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinDayWidth = 4;
    static constexpr int MinBarHeight = 2;
    static constexpr int BreakWidth = 14;

    // The report's chart bands and ranking; the date labels use the short
    // date format of `formats`.
    SurveyChart(const report::RankedReport &report, const sys::DateFormats &formats, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    const std::vector<report::ChartBand> &bands() const { return m_bands; }
    QDate marked() const { return m_marked; }
    std::int64_t mostVotes() const { return m_most; }

    // Where each day is drawn at the widget's present size: its column's
    // left edge and width, one per day of every band, in order.
    struct DayColumn {
        report::ChartDay day;
        int left = 0;
        int width = 0;
    };
    std::vector<DayColumn> dayColumns() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect plotRect() const;
    int dayCount() const;
    QString summary() const;
    void drawBreak(class QPainter &painter, int x, int bottom) const;
    void drawRankLabels(class QPainter &painter, const std::vector<DayColumn> &columns, int top) const;
    void drawBandLabels(class QPainter &painter, const std::vector<DayColumn> &columns, int top) const;

    QString shortDate(const QDate &date) const;

    std::vector<report::ChartBand> m_bands;
    sys::DateFormats m_formats;
    std::vector<report::RankedDate> m_ranked; // the ranked dates shown, the winner first
    QDate m_marked;
    std::int64_t m_most = 1;
    std::int64_t m_scaleTop = 1; // the votes at the top of the scale (see scaleTopOf)
};

} // namespace window
