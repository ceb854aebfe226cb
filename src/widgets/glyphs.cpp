// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/glyphs.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace widgets::glyphs {

namespace {

constexpr int Size = 16;

// Runs `draw` on a transparent square of Size pixels. The drawings below give coordinates on that
// grid, mostly ending in .5, so that a one-pixel antialiased line fills whole pixels instead of
// smearing over two.
QIcon paintGlyph(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return QIcon(pixmap);
}

// The tab, and the back of an open folder, take a darker shade of `fill`, so one colour sets the
// whole glyph.
void drawFolder(QPainter &p, bool open, const QColor &fill)
{
    p.setPen(QColor(128, 96, 0));
    p.setBrush(fill.darker(115));
    p.drawRect(QRectF(1.5, 3.5, 6, 2));
    if (open) {
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        // The front leans to the right, from 1.5 to 13.5 at the bottom and 4.5 to 15.5 at the top.
        // It must be drawn after the back, which it partly covers.
        QPainterPath flap;
        flap.moveTo(1.5, 13.5);
        flap.lineTo(4.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.closeSubpath();
        p.setBrush(fill);
        p.drawPath(flap);
    } else {
        p.setBrush(fill);
        p.drawRect(QRectF(1.5, 5.5, 13, 8));
    }
}

void drawPage(QPainter &p, const QColor &fill)
{
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10.5, 1.5);
    page.lineTo(13.5, 4.5);
    page.lineTo(13.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QColor(64, 64, 64));
    p.setBrush(fill);
    p.drawPath(page);
    // These two lines close the triangle of the cut corner, so that it looks like a folded page.
    p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
    p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
}

// A memory module: the usual picture of a RAM disk, which the style has none of.
void drawMemoryModule(QPainter &p)
{
    p.setPen(QColor(0, 64, 0));
    p.setBrush(QColor(0, 150, 60));
    p.drawRect(QRectF(0.5, 4.5, 15, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    // Chips start at 2, 6.5 and 11 and are 3 wide, so the last ends at 14, inside the board's
    // right edge at 15.5.
    for (int chip = 0; chip < 3; ++chip)
        p.drawRect(QRectF(2 + chip * 4.5, 6, 3, 4));
    p.setBrush(QColor(212, 175, 55));
    // Seven contacts, from 1.5 to 13.5 in steps of 2, hang below the board's lower edge at 11.5.
    for (int pin = 0; pin < 7; ++pin)
        p.drawRect(QRectF(1.5 + pin * 2, 12, 1, 2.5));
}

// The shortcut mark of a link: a small white box with a curved arrow, in the
// lower left corner, as links were marked on the platform of old.
void drawLinkMark(QPainter &p)
{
    // The box is opaque and covers what is under it, so the mark has to be drawn after the folder
    // or page.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 8.5, 7, 7));
    QPainterPath arrow;
    arrow.moveTo(2.5, 14);
    arrow.cubicTo(2.5, 11.5, 3.5, 11, 5.5, 11);
    // drawPath() fills open paths too; without a brush the shaft stays a bare stroke.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 160), 1.2));
    p.drawPath(arrow);
    p.setBrush(QColor(0, 0, 160));
    p.setPen(Qt::NoPen);
    QPainterPath head;
    head.moveTo(6.5, 11);
    head.lineTo(4.5, 9.2);
    head.lineTo(4.5, 12.8);
    head.closeSubpath();
    p.drawPath(head);
}

} // namespace

QIcon openFolder()
{
    // Painted at the first call and shared by later ones. It stays inside the function because a
    // pixmap needs the application object to exist first.
    static const QIcon icon = paintGlyph([](QPainter &p) { drawFolder(p, true, QColor(255, 220, 96)); });
    return icon;
}

QIcon currentFolder()
{
    // The open folder's shape in a deeper orange, so the colour alone tells the two apart.
    static const QIcon icon = paintGlyph([](QPainter &p) { drawFolder(p, true, QColor(255, 170, 40)); });
    return icon;
}

QIcon closedFolder()
{
    static const QIcon icon = paintGlyph([](QPainter &p) { drawFolder(p, false, QColor(255, 220, 96)); });
    return icon;
}

QIcon linkedFolder()
{
    static const QIcon icon = paintGlyph([](QPainter &p) {
        drawFolder(p, false, QColor(255, 220, 96));
        drawLinkMark(p);
    });
    return icon;
}

QIcon fileLink()
{
    static const QIcon icon = paintGlyph([](QPainter &p) {
        drawPage(p, Qt::white);
        drawLinkMark(p);
    });
    return icon;
}

QIcon file()
{
    static const QIcon icon = paintGlyph([](QPainter &p) { drawPage(p, Qt::white); });
    return icon;
}

QIcon executableFile()
{
    static const QIcon icon = paintGlyph([](QPainter &p) {
        drawPage(p, Qt::white);
        // Without a pen the two bars get no outline, which would otherwise keep drawPage()'s grey.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 160));
        p.drawRect(QRectF(5, 5, 6, 2));
        p.setBrush(QColor(0, 128, 0));
        p.drawRect(QRectF(5, 8, 6, 4));
    });
    return icon;
}

QIcon drive(sys::DriveKind kind)
{
    // The style's icons are asked for at each call, so a changed application style is followed;
    // only the memory module, painted here, is kept.
    QStyle *style = QApplication::style();
    switch (kind) {
    case sys::DriveKind::Removable:
        return style->standardIcon(QStyle::SP_DriveFDIcon);
    case sys::DriveKind::CdRom:
        return style->standardIcon(QStyle::SP_DriveCDIcon);
    case sys::DriveKind::Network:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case sys::DriveKind::RamDisk: {
        static const QIcon icon = paintGlyph(drawMemoryModule);
        return icon;
    }
    case sys::DriveKind::Fixed:
        // Leaves the switch for the hard disk icon below, which also serves a value that matches
        // no case.
        break;
    }
    return style->standardIcon(QStyle::SP_DriveHDIcon);
}

} // namespace widgets::glyphs
