// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/focusring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

// Turns one 0 to 255 channel into linear light from 0 to 1. The sRGB curve is a straight line near
// black: 10 (0.0392) is divided by 12.92, while 11 (0.0431) takes the power.
double channel(double value)
{
    value /= 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

constexpr double FrameContrast = 3.0;

} // namespace

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter, and 0.05
    // keeps the divisor above zero: black and white give 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor focusFrameColour(const QColor &background, const QColor &highlight)
{
    if (contrastRatio(highlight, background) >= FrameContrast)
        return highlight;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // On a mid grey of 128 black reaches about 5.3 and white about 3.9, so black is taken.
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

FocusRing::FocusRing(QWidget *area) : QWidget(area), m_area(area)
{
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // The signal covers the whole application, so focus that moves to another window arrives here
    // too and takes the frame away.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

QColor FocusRing::colour() const
{
    return focusFrameColour(m_area->palette().color(m_area->backgroundRole()),
                            m_area->palette().color(QPalette::Highlight));
}

// The control framed is the focused widget, or the control it is part of
// (the line edit inside an editable combo box, a list's viewport).
void FocusRing::follow(QWidget *focused)
{
    QWidget *control = focused;
    // Climbs to the direct child of the area; focus outside its descendants, or on the area
    // itself, ends at null.
    while (control && control->parentWidget() != m_area)
        control = control->parentWidget();
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = control;
    if (!control || control == this || !control->isVisible()) {
        m_target = nullptr;
        hide();
        return;
    }
    control->installEventFilter(this);
    // Placed before it is shown, so that it does not appear at its last position, then raised
    // above its siblings.
    place();
    show();
    raise();
}

// Over the control and a frame's width round it, drawn only on that frame.
void FocusRing::place()
{
    const QRect outer = m_target->geometry().adjusted(-Width, -Width, Width, Width);
    setGeometry(outer);
    // rect() has its new size only after setGeometry(). A 100 by 20 control gets a 104 by 24 ring
    // with a 100 by 20 hole.
    const QRect inside = rect().adjusted(Width, Width, -Width, -Width);
    setMask(QRegion(rect()).subtracted(QRegion(inside)));
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills everything, since the mask leaves only the frame; the colour is worked out at each
    // paint, so a changed palette shows at the next one.
    painter.fillRect(rect(), colour());
}

} // namespace widgets
