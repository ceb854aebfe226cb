#include "filecmds/filecmds.h"

#include "sys/drivepath.h"
#include "sys/drives.h"
#include "sys/fileops.h"

namespace filecmds {

void RunFile(const QByteArray &fileName, sys::Shell &shell)
{
    if (fileName.isEmpty())
        return;
    const auto host = sys::hostPath(fileName);
    if (host)
        shell.open(*host);
}

ListChange confirmAndDelete(const QByteArray &fileName, Confirm confirm, sys::Dialogs &dialogs)
{
    if (confirm == Confirm::Yes) {
        const QString question = DeleteQuestion + QString::fromUtf8(fileName);
        if (dialogs.message(sys::MessageKind::Confirmation, question, sys::Buttons::OkCancel) != sys::Answer::Ok)
            return ListChange::None;
    }
    if (!fileName.isEmpty())
        sys::removeFile(fileName);
    return ListChange::ReadAgain;
}

std::optional<QByteArray> newNameFor(const QByteArray &oldName, const QByteArray &typed)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    QByteArray name = typed;
    if (!name.contains('.'))
        name += sys::extractFileExt(oldName);
    return name;
}

ListChange askAndRename(const QByteArray &fileName, sys::Dialogs &dialogs)
{
    const QString caption = RenameCaption + QString::fromUtf8(sys::extractFileName(fileName));
    const auto typed = dialogs.input(caption, RenamePrompt, QString());
    if (!typed)
        return ListChange::None;
    const auto newName = newNameFor(fileName, typed->toUtf8());
    if (newName && !fileName.isEmpty())
        sys::renameFile(fileName, sys::extractFilePath(fileName) + *newName);
    return ListChange::ReadAgain;
}

} // namespace filecmds
