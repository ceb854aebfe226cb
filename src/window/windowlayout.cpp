// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/windowlayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace window {

namespace {

// The shares of the extra width and height by which a control moves and grows.
struct Anchor {
    const char *control;
    double right;
    double down;
    double wider;
    double taller;
};

constexpr double Half = 0.5;

// Names must match the controls' object names exactly, since that is how both the constructor and
// follow() look them up. A name without a control is passed over.
constexpr Anchor Anchors[] = {
    {"L_ListBox", 0, 0, Half, 0},
    {"DriveComboBox1", 0, 0, Half, 0},
    {"DirectoryListBox1", 0, 0, Half, Half},
    {"FileListBox1", 0, Half, Half, Half},
    {"Edit1", Half, 0, Half, 0},
    {"Label1", Half, 0, Half, 0},
    {"Label2", Half, 0, Half, 0},
    {"Label3", Half, 0, Half, 0},
    {"Bevel1", 1, 1, 0, 0},
    {"BBExec", 1, 1, 0, 0},
    {"BBSupp", 1, 1, 0, 0},
    {"BBRen", 1, 1, 0, 0},
    {"CheckBox1", 1, 1, 0, 0},
    {"Label4", 1, 1, 0, 0},
    {"BBVerif", 1, 1, 0, 0},
    {"BitBtn1", 1, 1, 0, 0},
};

} // namespace

QSize minimumWindowSize(const QSize &design, const QSize &available)
{
    // Without a usable screen size there is nothing to bound by. Otherwise width and height are
    // capped separately: design 640x480 on 600x800 gives 600x480.
    if (!available.isValid() || available.isEmpty())
        return design;
    return design.boundedTo(available);
}

// Build this while the controls still stand at their design places, because the geometry read here
// is the base of each later move.
WindowLayout::WindowLayout(QWidget *content, const QSize &design)
    : QObject(content), m_content(content), m_design(design)
{
    for (const Anchor &anchor : Anchors) {
        if (auto *control = content->findChild<QWidget *>(QLatin1String(anchor.control)))
            m_designPlaces.insert(control, control->geometry());
    }
    content->installEventFilter(this);
}

bool WindowLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        follow(m_content->size());
    return QObject::eventFilter(watched, event);
}

void WindowLayout::follow(const QSize &size)
{
    // Extras are measured from the design, not from the last size, so rounding never adds up over
    // many resizes. Shares are cut to whole pixels: 101 extra pixels at one half move a control by
    // 50. A window below its design size counts as 0 extra.
    const int extraWidth = std::max(0, size.width() - m_design.width());
    const int extraHeight = std::max(0, size.height() - m_design.height());
    for (const Anchor &anchor : Anchors) {
        // Looking the control up by name again means the pointers kept as hash keys are compared
        // but never dereferenced.
        auto *control = m_content->findChild<QWidget *>(QLatin1String(anchor.control));
        if (!control || !m_designPlaces.contains(control))
            continue;
        const QRect design = m_designPlaces.value(control);
        control->setGeometry(design.x() + int(anchor.right * extraWidth), design.y() + int(anchor.down * extraHeight),
                             design.width() + int(anchor.wider * extraWidth),
                             design.height() + int(anchor.taller * extraHeight));
    }
}

} // namespace window
