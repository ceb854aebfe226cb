// SPDX-License-Identifier: GPL-3.0-or-later
// A list view read and driven by row, as both browsing lists offer it to the
// window and its tests: the number of rows, the text a row shows, the row
// showing a text, and the current row. A list with the keyboard focus shows
// it by a frame round its rows, also when no row is current (a file list
// with nothing selected), where the style alone would show nothing.
#pragma once

#include <QListView>

namespace widgets {

class RowListView : public QListView
{
public:
    using QListView::QListView;

    // The number of rows, the text shown in a row, the row showing a text (-1: none).
    int count() const;
    QString itemText(int row) const;
    int rowOf(const QString &text) const;
    int currentRow() const;
    void setCurrentRow(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace widgets
