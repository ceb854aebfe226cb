// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/windowlook.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace window::look {

namespace {

constexpr int SmallestPixelSize = 8;

void setTextColours(QPalette &palette, const QColor &background)
{
    const QColor disabled = disabledTextOn(background);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, WindowText);
        palette.setColor(QPalette::Inactive, role, WindowText);
        palette.setColor(QPalette::Disabled, role, disabled);
    }
}

// The relative luminance of a colour, as the contrast rule defines it.
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The width a button or check box needs for its caption, glyph and square.
// The caption counts by its ink, not its advance: the space after the last
// letter may fall outside the control.
int captionWidth(const QAbstractButton &button, const QFont &font)
{
    const QStyle *style = button.style();
    int width = QFontMetrics(font).boundingRect(QString(button.text()).remove(u'&')).width();
    if (qobject_cast<const QCheckBox *>(&button)) {
        width += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &button)
            + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &button);
    } else {
        if (!button.icon().isNull())
            width += button.iconSize().width() + 4;
        width += 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button) + 2;
    }
    return width;
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor disabledTextOn(const QColor &background)
{
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor target = contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
    QColor colour = DisabledText;
    // Step towards black (or white) from the grey until the caption reads.
    for (int step = 1; step <= 32 && contrastRatio(colour, background) < LeastTextContrast; ++step) {
        const double share = step / 32.0;
        colour = QColor::fromRgbF(float(DisabledText.redF() + (target.redF() - DisabledText.redF()) * share),
                                  float(DisabledText.greenF() + (target.greenF() - DisabledText.greenF()) * share),
                                  float(DisabledText.blueF() + (target.blueF() - DisabledText.blueF()) * share));
    }
    return colour;
}

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    setTextColours(palette, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setCheckBoxBackground(QWidget *checkBox, const QColor &colour)
{
    setBackground(checkBox, colour);
    QPalette palette = checkBox->palette();
    palette.setColor(QPalette::Base, CheckSquare); // the square itself stays visible on any colour
    checkBox->setPalette(palette);
}

QFont fixedPitchFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setFamilies({QStringLiteral("Courier New"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(11);
    return font;
}

QFont windowFont()
{
    // Where "MS Sans Serif" is missing, a sans serif about as narrow takes
    // its place, so that captions fit the controls the layout made for it.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans Condensed"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// The layout's sizes were made for a narrower font than most desktops have.
// The caption itself is measured, not the style's preferred button size,
// which has a minimum width of its own that the small buttons never reach.
void fitCaption(QWidget *control)
{
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    if (!button)
        return;
    QFont font = control->font();
    while (captionWidth(*button, font) > control->width() && font.pixelSize() > SmallestPixelSize)
        font.setPixelSize(font.pixelSize() - 1);
    if (font != control->font())
        control->setFont(font);
}

void growToFitCaption(QWidget *control, int rightLimit)
{
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    if (!button)
        return;
    const int needed = captionWidth(*button, control->font());
    if (needed > control->width())
        control->resize(std::min(needed, rightLimit - control->x()), control->height());
}

void fitFixedPitchLines(const QList<QLabel *> &lines)
{
    QFont font = fixedPitchFont();
    const auto fits = [&] {
        const QFontMetrics metrics(font);
        for (const QLabel *line : lines) {
            if (metrics.horizontalAdvance(line->text()) > line->contentsRect().width())
                return false;
        }
        return true;
    };
    while (!fits() && font.pixelSize() > SmallestPixelSize)
        font.setPixelSize(font.pixelSize() - 1);
    for (QLabel *line : lines) {
        if (line->font() != font)
            line->setFont(font);
    }
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/folvik/icons/org.folvik.Folvik-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace window::look
