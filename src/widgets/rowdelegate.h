// SPDX-License-Identifier: GPL-3.0-or-later
// Rows of the browsing lists: 16 pixels high whatever the style's margins, so
// that each list shows the whole number of rows its height was made for.
#pragma once

#include <QStyledItemDelegate>

namespace widgets {

class RowDelegate : public QStyledItemDelegate
{
public:
    static constexpr int RowHeight = 16;

    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace widgets
