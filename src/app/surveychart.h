// SPDX-License-Identifier: GPL-3.0-or-later
// A bar chart of the votes per day over the days before the winning date,
// the winning day's bar marked in another colour, drawn with QPainter.
#pragma once

#include "scan/survey.h"

#include <QWidget>

#include <vector>

namespace app {

class SurveyChart : public QWidget
{
    Q_OBJECT
public:
    // `days` oldest first (see scan::chartDays); `marked` is the winning date.
    SurveyChart(std::vector<scan::DateVotes> days, const QDate &marked, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    const std::vector<scan::DateVotes> &days() const { return m_days; }
    QDate marked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<scan::DateVotes> m_days;
    QDate m_marked;
};

} // namespace app
