// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/rowdelegate.h"

namespace widgets {

// Keeps the width the style works out and replaces only the height with RowHeight.
QSize RowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
}

} // namespace widgets
