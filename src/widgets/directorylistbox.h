// The directory list: the path of the current directory line by line, then
// its sub-directories. Opening a line (double-click or Enter) changes to it;
// every change makes it the process's current directory, makes the linked
// file list read it, updates the linked label and emits directoryChanged.
#pragma once

#include <QByteArray>
#include <QListWidget>

#include <exception>

class QLabel;

namespace widgets {

class FileListBox;

class DirectoryListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget *parent = nullptr);

    void setFileList(FileListBox *fileList);
    void setDirLabel(QLabel *label);

    // The current directory as a full drive path: "C:\" at a root, else "C:\a\b".
    QByteArray directory() const { return m_directory; }
    // Changes to another directory; nothing happens when it is the current
    // one. Throws the platform's input-output error when it cannot be
    // entered, and then nothing changes.
    void setDirectory(const QByteArray &directory);

    // The directory of the line at `row`.
    QByteArray directoryOfRow(int row) const;

signals:
    void directoryChanged();
    // Opening a line failed (the folder vanished or cannot be listed); the list stays where it was.
    void failed(const std::exception_ptr &failure);

private:
    void openRow(int row);
    void showDirectory();
    void updateLabel();

    QByteArray m_directory;
    QList<QByteArray> m_pathLines; // the directories shown line by line before the sub-directories
    FileListBox *m_fileList = nullptr;
    QLabel *m_dirLabel = nullptr;
};

// The path shortened to fit `width` pixels of `label`, "...\" standing in for leading directories.
QString minimizedPath(const QString &path, const QLabel &label, int width);

} // namespace widgets
