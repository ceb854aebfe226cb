// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/gui/qtdialogs.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

namespace sys::gui {

namespace {

QString captionOf(MessageKind kind, const QString &applicationTitle)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Avertissement");
    case MessageKind::Error:
        return QStringLiteral("Erreur");
    case MessageKind::Confirmation:
        return QStringLiteral("Confirmation");
    case MessageKind::Failure:
        return applicationTitle;
    }
    // Catches a kind outside the enumerators, which the language allows an enum to hold, so the
    // function always returns a caption.
    return applicationTitle;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    case MessageKind::Error:
    case MessageKind::Failure:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Puts a widget under the box's text, in the text's column.
void addUnderText(QMessageBox &box, QWidget *widget)
{
    // The lookup relies on QMessageBox laying itself out in a grid and on the object name Qt gives
    // its text label. When either is absent the widget is only made a child of the box, so the box
    // still owns and deletes it.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    auto *text = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    if (!grid || !text || grid->indexOf(text) < 0) {
        widget->setParent(&box);
        return;
    }
    // The first free row is the label's row plus its span: a label at row 0 spanning 1 row puts
    // the widget at row 1. Reusing the label's column and column span keeps it clear of the icon.
    grid->getItemPosition(grid->indexOf(text), &row, &column, &rowSpan, &columnSpan);
    grid->addWidget(widget, row + rowSpan, column, 1, columnSpan);
}

// Details are written in columns: a fixed-pitch font, and lines that never
// wrap, in a view wide enough for the longest of them.
void showAsColumns(QTextEdit &view, const QString &text)
{
    view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view.setLineWrapMode(QTextEdit::NoWrap);
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, view.fontMetrics().horizontalAdvance(line));
    // Adds what surrounds the text to the widest line: the frame and the document margin on both
    // sides, the vertical scroll bar, and 4 pixels to spare.
    const int frameAndScrollBar = 2 * view.frameWidth() + view.style()->pixelMetric(QStyle::PM_ScrollBarExtent)
        + 2 * int(view.document()->documentMargin()) + 4;
    view.setMinimumWidth(widest + frameAndScrollBar);
}

} // namespace

QtDialogs::QtDialogs(QWidget *parent, const QString &applicationTitle)
    : m_parent(parent), m_applicationTitle(applicationTitle)
{
}

Answer QtDialogs::message(MessageKind kind, const QString &text, Buttons buttons)
{
    return messageWithDetails(kind, text, buttons, MessageDetails());
}

Answer QtDialogs::messageWithDetails(MessageKind kind, const QString &text, Buttons buttons,
                                     const MessageDetails &details)
{
    // The replacement works on a copy, since the text is const; each CR LF pair becomes one line
    // feed, and a lone CR stays.
    QMessageBox box(iconOf(kind), captionOf(kind, m_applicationTitle),
                    QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")), QMessageBox::NoButton, m_parent);
    box.setObjectName(QStringLiteral("MessageDialog"));
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton *cancel = nullptr;
    if (buttons == Buttons::OkCancel)
        cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Escape or closing the window counts as a click on this button. With OK alone, the answer is
    // therefore Ok however the box is closed.
    box.setEscapeButton(cancel ? cancel : ok);
    if (!details.text.isEmpty()) {
        box.setDetailedText(details.text); // lays the box out again: the picture comes after
        // The view is looked up only now because the box creates it when it receives a detailed
        // text.
        if (auto *detailsView = box.findChild<QTextEdit *>())
            showAsColumns(*detailsView, details.text);
    }
    if (details.makePicture)
        addUnderText(box, details.makePicture());
    box.exec();
    return box.clickedButton() == ok ? Answer::Ok : Answer::Cancel;
}

std::optional<QString> QtDialogs::input(const QString &caption, const QString &prompt, const QString &text)
{
    QInputDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("InputDialog"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annuler"));
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMaxLength(255);
    // No value means cancelled, which callers can tell from an empty string accepted with OK.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString applicationTitle(const QString &programPath)
{
    // Only the last extension is dropped: "/opt/TOOL.V2.EXE" gives "TOOL.V2", then "Tool.v2".
    const QString name = QFileInfo(programPath).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

} // namespace sys::gui
