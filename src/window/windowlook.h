// SPDX-License-Identifier: GPL-3.0-or-later
// The window's look: its colours (the design scheme and the one for displays
// of more than 256 colours), its fonts, captions fitted to their controls, and
// the program's icon. Every control whose background the window sets also
// gets the design's text colours, so that it reads the same under a dark or
// high-contrast desktop theme.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>

class QLabel;
class QWidget;

namespace window::look {

// The design's colours, on displays of 256 colours or fewer.
inline const QColor LowColourWindow(0, 0, 255); // clBlue
inline const QColor LowColourControls(255, 255, 255); // clWhite: drive selector, lists and name box
// On displays of more colours.
inline const QColor HighColourWindow(197, 197, 226); // pale lavender
inline const QColor HighColourControls(210, 255, 210); // pale green
// Whatever the display.
inline const QColor InformationBackground(255, 255, 128); // light yellow: date lines and the folder label
inline const QColor TodayBackground(255, 0, 255); // clFuchsia: today's date
inline const QColor ConfirmationOnBackground(0, 255, 255); // clAqua: Delete asks first
inline const QColor ConfirmationOffBackground(255, 0, 0); // clRed: Delete does not ask
inline const QColor CheckSquare(255, 255, 255); // the check box's square, visible on either background
inline const QColor WindowText(0, 0, 0); // clWindowText
inline const QColor DisabledText(128, 128, 128); // clGrayText

constexpr int HintDurationMs = 2500;
// The least contrast of a caption with its background, greyed or not (the
// usual rule for text that must stay readable).
constexpr double LeastTextContrast = 4.5;

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);
// The colour of a greyed caption on a background: the design's grey where it
// reads, otherwise the grey darkened (or lightened, where white reads
// better) just enough to keep LeastTextContrast.
QColor disabledTextOn(const QColor &background);

// Fills a control's background (window, base and button roles) with a colour
// and gives it the design's text colours.
void setBackground(QWidget *widget, const QColor &colour);
// The same for a check box, whose square keeps its own white.
void setCheckBoxBackground(QWidget *checkBox, const QColor &colour);
// "Courier New" where it exists, else the system's fixed-pitch font, 11 px.
QFont fixedPitchFont();
// "MS Sans Serif" where it exists, else a narrow sans serif, 11 px.
QFont windowFont();
// Sets a caption that does not fit its control a pixel or two smaller.
void fitCaption(QWidget *control);
// Widens a control whose caption does not fit, up to `rightLimit` (a position in its parent).
void growToFitCaption(QWidget *control, int rightLimit);
// Gives the labels the fixed-pitch font, a pixel or two smaller where one of
// their texts would not fit otherwise.
void fitFixedPitchLines(const QList<QLabel *> &lines);
// The program's icon, in every size it is drawn in.
QIcon programIcon();

} // namespace window::look
