#include "filecmds/filecmds.h"

#include "sys/displayname.h"
#include "sys/drives.h"
#include "sys/fileops.h"

namespace filecmds {

namespace {

qsizetype lastDelimiter(const QByteArray &path)
{
    return std::max(path.lastIndexOf('\\'), path.lastIndexOf(':'));
}

} // namespace

QByteArray extractFileName(const QByteArray &path)
{
    return path.mid(lastDelimiter(path) + 1);
}

QByteArray extractFilePath(const QByteArray &path)
{
    return path.left(lastDelimiter(path) + 1);
}

QByteArray extractFileExt(const QByteArray &path)
{
    const qsizetype dot = path.lastIndexOf('.');
    return dot > lastDelimiter(path) ? path.mid(dot) : QByteArray();
}

void RunFile(const QByteArray &fileName, sys::Shell &shell)
{
    if (fileName.isEmpty())
        return;
    const auto host = sys::hostPath(fileName);
    if (host)
        shell.open(*host);
}

ListChange deleteFile(const QByteArray &fileName, Confirm confirm, sys::Dialogs &dialogs)
{
    if (confirm == Confirm::Yes) {
        const QString question = DeleteQuestion + sys::displayName(fileName);
        if (dialogs.message(sys::MessageKind::Confirmation, question, sys::Buttons::OkCancel) != sys::Answer::Ok)
            return ListChange::None;
    }
    if (!fileName.isEmpty())
        sys::deleteFile(fileName);
    return ListChange::ReadAgain;
}

std::optional<QByteArray> newNameFor(const QByteArray &oldName, const QByteArray &typed)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    QByteArray name = typed;
    if (!name.contains('.'))
        name += extractFileExt(oldName);
    return name;
}

ListChange renameFile(const QByteArray &fileName, sys::Dialogs &dialogs)
{
    const QString caption = RenameCaption + sys::displayName(extractFileName(fileName));
    const auto typed = dialogs.input(caption, RenamePrompt, QString());
    if (!typed)
        return ListChange::None;
    const auto newName = newNameFor(fileName, typed->toUtf8());
    if (newName && !fileName.isEmpty())
        sys::renameFile(fileName, extractFilePath(fileName) + *newName);
    return ListChange::ReadAgain;
}

} // namespace filecmds
