// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/rowlistview.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace widgets {

// Looks rows up in the model on each call and draws a frame over the painted rows while the list
// has focus.
int RowListView::count() const
{
    return model() ? model()->rowCount() : 0;
}

QString RowListView::itemText(int row) const
{
    return model()->index(row, 0).data().toString();
}

int RowListView::rowOf(const QString &text) const
{
    // Covers a missing model too, which the next line would dereference.
    if (count() == 0)
        return -1;
    // One hit is enough: of rows with equal text the first wins.
    const QModelIndexList found = model()->match(model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    return found.isEmpty() ? -1 : found.first().row();
}

int RowListView::currentRow() const
{
    // An invalid index has row -1, so no current row gives -1.
    return currentIndex().row();
}

void RowListView::setCurrentRow(int row)
{
    setCurrentIndex(model()->index(row, 0));
}

void RowListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = viewport()->rect();
    frame.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void RowListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    viewport()->update();
}

void RowListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    // Repaints the whole viewport, as the frame to wipe runs along its edges.
    viewport()->update();
}

} // namespace widgets
