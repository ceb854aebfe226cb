// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/drivecomboboxaccessible.h"

#include "widgets/drivecombobox.h"

#include <QAccessibleWidget>

namespace widgets {

namespace {

class DriveComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit DriveComboBoxAccessible(DriveComboBox *selector) : QAccessibleWidget(selector, QAccessible::ComboBox) { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<const DriveComboBox *>(widget())->currentText();
        return QAccessibleWidget::text(kind);
    }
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
