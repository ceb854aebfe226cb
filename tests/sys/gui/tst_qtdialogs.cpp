// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt message box with details: the text, the "Show Details..." area and
// a picture under the text, with the box's title, icon and OK kept.
#include "sys/gui/qtdialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Opens a real modal box and inspects it from a timer callback, because the tested call blocks
// until the box is answered. The callback copies what it sees into locals and then clicks the
// default button. The comparisons run after the call has returned.
class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void messageWithDetails();
};

void TestQtDialogs::messageWithDetails()
{
    sys::gui::QtDialogs dialogs(nullptr, QStringLiteral("Folvik"));
    sys::MessageDetails details;
    details.text = QStringLiteral("Entries: 3\n");
    // Turns null when the label is deleted, so the last check can tell that the label, created
    // without a parent, went away with the box.
    QPointer<QLabel> picture;
    details.makePicture = [&picture] {
        picture = new QLabel(QStringLiteral("chart"));
        return picture.data();
    };

    QString title, text, detailed;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool pictureUnderText = false;
    // Must be queued before the blocking call: the box's own event loop is what fires it.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        detailed = box->detailedText();
        icon = box->icon();
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        box->show();
        pictureUnderText = picture && picture->isVisibleTo(box) && label
            && picture->geometry().top() >= label->geometry().bottom()
            && picture->geometry().left() == label->geometry().left();
        box->defaultButton()->click(); // OK
    });
    const auto answer = dialogs.messageWithDetails(sys::MessageKind::Warning, QStringLiteral("line 1\r\nline 2"),
                                                   sys::Buttons::Ok, details);
    QCOMPARE(answer, sys::Answer::Ok);
    QCOMPARE(title, QStringLiteral("Avertissement"));
    QCOMPARE(icon, QMessageBox::Warning);
    // The CR LF passed in arrives as a plain line feed.
    QCOMPARE(text, QStringLiteral("line 1\nline 2"));
    QCOMPARE(detailed, details.text);
    QVERIFY(pictureUnderText);
    QVERIFY2(!picture, "the box owns the picture");
}

// The box is a widget, so the test needs a full QApplication.
QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
