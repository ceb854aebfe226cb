// SPDX-License-Identifier: GPL-3.0-or-later
// A bar chart of the files read per day, from some weeks before the winning
// date up to the latest voting date or today: the winning day marked in
// another colour, the first and last days labelled in the short date format,
// a scale of votes on the left. Where there are more days than pixels, each
// column shows the busiest of its days. A screen reader gets the same as a
// sentence (the accessible description).
#pragma once

#include "report/rankedreport.h"

#include <QWidget>

#include <vector>

namespace app {

class SurveyChart : public QWidget
{
    Q_OBJECT
public:
    // The report's chart days and winning date; the date labels use the
    // locale's short date format.
    explicit SurveyChart(const report::RankedReport &report, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    const std::vector<report::ChartDay> &days() const { return m_days; }
    QDate marked() const { return m_marked; }
    std::int64_t mostVotes() const { return m_most; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Column {
        std::int64_t votes = 0;
        bool marked = false;
    };
    // The busiest day of each of `columns` columns.
    std::vector<Column> columns(int count) const;
    QString summary() const;

    std::vector<report::ChartDay> m_days;
    QDate m_marked;
    std::int64_t m_most = 1;
};

} // namespace app
