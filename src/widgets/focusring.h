// SPDX-License-Identifier: GPL-3.0-or-later
// A frame drawn round whichever control of a window has the keyboard focus,
// outside the control, over the window's background, in a colour that
// stands out from that background by at least 3:1 (WCAG 2.4.7 and 1.4.11),
// on a light palette and a dark one alike. Styles show focus by a faint
// tint or a dotted line inside the control, which low-contrast colour
// schemes such as this window's pale green lose.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace widgets {

// WCAG's contrast ratio of two colours: 1 (none) to 21 (black on white).
double contrastRatio(const QColor &first, const QColor &second);

// The colour of a frame over `background`: the palette's highlight where
// it stands out by 3:1, else black or white, whichever stands out more.
QColor focusFrameColour(const QColor &background, const QColor &highlight);

class FocusRing : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = 2; // pixels, outside the control

    // Follows the focus among the descendants of `area`, drawn over `area`'s background.
    explicit FocusRing(QWidget *area);

    // The control framed now, or none.
    QWidget *target() const { return m_target; }
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *focused);
    void place();

    QWidget *m_area;
    QPointer<QWidget> m_target;
};

} // namespace widgets
