// SPDX-License-Identifier: GPL-3.0-or-later
// How the window grows. It opens at its design size, every control where
// the design puts it; when it is made larger, each control follows the
// window's new width and height by the shares in one table (windowlayout.cpp):
//
//   control                               moves right  moves down  wider  taller
//   L_ListBox, DriveComboBox1             -            -           1/2    -
//   DirectoryListBox1                     -            -           1/2    1/2
//   FileListBox1                          -            1/2         1/2    1/2
//   Edit1, Label1, Label2, Label3         1/2          -           1/2    -
//   Bevel1, BBExec, BBSupp, BBRen,
//   CheckBox1, Label4, BBVerif, BitBtn1   1            1           -      -
//
// so the lists grow both ways, the name box and the date lines in width,
// and the buttons keep to the right and bottom edges. Smaller than its
// design (a small screen at a large scale), the window keeps its controls
// at their design places and scrolls them.
#pragma once

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace window {

// The window's least size: its design size, or the screen's available area
// where that is smaller, so that the window always fits on the screen.
QSize minimumWindowSize(const QSize &design, const QSize &available);

// Moves and sizes the controls of `content` (laid out at their design
// places for content of size `design`) by the table above whenever content
// is resized.
class WindowLayout : public QObject
{
public:
    WindowLayout(QWidget *content, const QSize &design);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(const QSize &size);

    QWidget *m_content;
    QSize m_design;
    QHash<QWidget *, QRect> m_designPlaces;
};

} // namespace window
