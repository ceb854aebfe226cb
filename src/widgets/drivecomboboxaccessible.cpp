// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/drivecomboboxaccessible.h"

#include "widgets/drivecombobox.h"

#include <QAccessibleWidget>

namespace widgets {

namespace {

// Named "Drive" (the widget's accessible name), with the drive shown as
// its value and as read-only text, which is how the AT-SPI bridge hands a
// value to a screen reader.
class DriveComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit DriveComboBoxAccessible(DriveComboBox *selector) : QAccessibleWidget(selector, QAccessible::ComboBox) { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(kind);
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface: the drive shown, read only, nothing selected.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override
    {
        return shown().mid(startOffset, endOffset < 0 ? -1 : endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    QString shown() const { return static_cast<const DriveComboBox *>(widget())->currentText(); }
};

} // namespace

QAccessibleInterface *driveComboBoxAccessible(const QString &className, QObject *object)
{
    auto *selector = qobject_cast<DriveComboBox *>(object);
    if (!selector || className != QLatin1String(DriveComboBox::staticMetaObject.className()))
        return nullptr;
    return new DriveComboBoxAccessible(selector);
}

} // namespace widgets
