// SPDX-License-Identifier: GPL-3.0-or-later
// Hints appear after half a second, as the window's users expect. The style
// is installed once for the whole application, wrapping the desktop's style.
#pragma once

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>

namespace window {

class TooltipStyle : public QProxyStyle
{
public:
    static constexpr int WakeUpDelayMs = 500;

    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return WakeUpDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Makes the hint timing the application's, on top of the style in use.
inline void installHintTiming()
{
    QApplication::setStyle(new TooltipStyle(QApplication::style()->name()));
}

} // namespace window
