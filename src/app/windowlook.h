// The window's look: its colours (the design scheme and the one for displays
// of more than 256 colours), its fonts, and captions fitted to their controls.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace app::look {

inline const QColor DesignWindowColour(0, 0, 255); // clBlue
inline const QColor LightYellow(255, 255, 128); // 8454143
inline const QColor Fuchsia(255, 0, 255); // clFuchsia
inline const QColor Aqua(0, 255, 255); // clAqua
inline const QColor Red(255, 0, 0); // clRed
inline const QColor HighColourWindow(197, 197, 226); // pale lavender
inline const QColor HighColourControls(210, 255, 210); // pale green
constexpr int HintDurationMs = 2500;

// Fills a control's background (window, base and button roles) with a colour.
void setBackground(QWidget *widget, const QColor &colour);
// "Courier New" where it exists, else the system's fixed-pitch font, 11 px.
QFont fixedPitchFont();
// "MS Sans Serif" where it exists, else the system's font, 11 px.
QFont windowFont();
// Sets a caption that does not fit its control a pixel or two smaller.
void fitCaption(QWidget *control);

} // namespace app::look
