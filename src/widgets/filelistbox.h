// The file list: the visible files of one directory, sorted without regard
// to case, each with a glyph for its kind. It keeps each name as bytes.
#pragma once

#include <QByteArray>
#include <QListWidget>

class QLineEdit;

namespace widgets {

class FileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    // The name box that shows the selected file's name, or the mask when none.
    void setFileEdit(QLineEdit *edit);
    // Reads a directory (a drive path).
    void setDirectory(const QByteArray &directory);
    QByteArray directory() const { return m_directory; }
    QString mask() const { return QStringLiteral("*.*"); }

    // The full drive path of the selected file, or empty when none is selected.
    QByteArray FileName() const;
    // Reads the directory again; the selection is lost.
    void Update();

signals:
    // The user selected an entry with the mouse or the keyboard.
    void fileClicked();
    // The selection changed or the directory was read.
    void fileChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void readDirectory();
    void afterUserSelection(int previousRow, bool clicked);
    void showSelectionInEdit();

    QByteArray m_directory;
    QLineEdit *m_fileEdit = nullptr;
};

} // namespace widgets
