/*
 * Sets colours, fonts and the icon for the program's widgets. The two font builders list a
 * preferred family first and the system's own second, both in pixel sizes, which is the unit the
 * caption fitting measures and shrinks by.
 */
#include "app/windowlook.h"

#include <QFontDatabase>
#include <QWidget>

namespace app::look {

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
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
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// The layout's sizes were made for a narrower font than most desktops have.
void fitCaption(QWidget *control)
{
    // Each smaller font is set at once, so that sizeHint() is measured again. From 11 px it takes
    // at most three steps, to 8. A font sized in points reports -1 here and stays unchanged.
    QFont font = control->font();
    while (control->sizeHint().width() > control->width() && font.pixelSize() > 8) {
        font.setPixelSize(font.pixelSize() - 1);
        control->setFont(font);
    }
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/folvik/icons/org.folvik.Folvik-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace app::look
