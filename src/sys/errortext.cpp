// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/errortext.h"

#include "sys/displayname.h"
#include "sys/drivepath.h"

#include <cstring>

namespace sys {

namespace {

// The start of a refusal's sentence, or none for an operation whose
// failures keep the input-output error's text.
QString refusalOpening(Operation operation)
{
    switch (operation) {
    case Operation::Delete:
        return QStringLiteral("Impossible de supprimer");
    case Operation::Rename:
        return QStringLiteral("Impossible de renommer");
    case Operation::OpenWithApplication:
        return QStringLiteral("Impossible d'ouvrir");
    default:
        return {};
    }
}

// The file as the user knows it: its drive path, or its host path when the
// failure does not know the other.
QString shownFile(const FilePlace &file)
{
    return file.drivePath.isEmpty() ? displayHostPath(file.hostPath) : displayName(file.drivePath);
}

// The verb of a step on a file of the program's own that failed; empty for
// any other operation.
QString fileStepVerb(Operation operation)
{
    switch (operation) {
    case Operation::MakeFolder:
        return QStringLiteral("cannot make");
    case Operation::OpenFile:
        return QStringLiteral("cannot open");
    case Operation::LockFile:
        return QStringLiteral("cannot lock");
    case Operation::ReadFile:
        return QStringLiteral("cannot read");
    case Operation::WriteFile:
        return QStringLiteral("cannot write");
    default:
        return {};
    }
}

} // namespace

QString systemMessage(int win32Code)
{
    switch (win32Code) {
    case win32::FileNotFound:
        return QStringLiteral("Le fichier spécifié est introuvable.");
    case win32::PathNotFound:
        return QStringLiteral("Le chemin d'accès spécifié est introuvable.");
    case win32::TooManyOpenFiles:
        return QStringLiteral("Le système ne peut pas ouvrir le fichier.");
    case win32::AccessDenied:
        return QStringLiteral("Accès refusé.");
    case win32::NotEnoughMemory:
        return QStringLiteral("Les ressources mémoire disponibles sont insuffisantes pour traiter cette commande.");
    case win32::InvalidDrive:
        return QStringLiteral("Le lecteur spécifié est introuvable.");
    case win32::WriteProtect:
        return QStringLiteral("Le support est protégé en écriture.");
    case win32::NotReady:
        return QStringLiteral("Le périphérique n'est pas prêt.");
    case win32::SharingViolation:
        return QStringLiteral(
            "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre processus.");
    case win32::NotSupported:
        return QStringLiteral("Cette demande n'est pas prise en charge.");
    case win32::FileExists:
    case win32::AlreadyExists:
        return QStringLiteral("Impossible de créer un fichier déjà existant.");
    case win32::InvalidName:
        return QStringLiteral("La syntaxe du nom de fichier, de répertoire ou de volume est incorrecte.");
    case win32::DirNotEmpty:
        return QStringLiteral("Le répertoire n'est pas vide.");
    case win32::FilenameTooLong:
        return QStringLiteral("Le nom du fichier ou de l'extension est trop long.");
    case win32::NoAssociation:
        return QStringLiteral("Aucune application n'est associée au fichier spécifié pour cette opération.");
    default:
        return {};
    }
}

QString ioErrorText(int win32Code)
{
    return QStringLiteral("Erreur E/S %1.").arg(win32Code);
}

QString noSuchDriveText(char letter)
{
    return QStringLiteral("no drive %1: on this machine.").arg(QChar::fromLatin1(upperDriveLetter(letter)));
}

// A volume that is not ready says so in the run-time library's words
// whatever was asked of it: the request never reached the file. One that did
// not answer in time is named, so that the user knows which drive to look at.
QString failureText(const Failure &failure)
{
    const QString opening = refusalOpening(failure.operation);
    const QByteArray &drive = failure.file.drivePath;
    if (failure.operation == Operation::AwaitVolume && startsWithDrive(drive))
        return ioErrorText(failure.code)
            + QStringLiteral(" Le lecteur %1: ne répond pas.").arg(QChar::fromLatin1(drive[0]));
    if (opening.isEmpty() || failure.code == win32::NotReady)
        return ioErrorText(failure.code);
    QString text = opening;
    if (const QString file = shownFile(failure.file); !file.isEmpty())
        text += u' ' + file;
    if (!failure.newName.isEmpty())
        text += QStringLiteral(" en ") + QString::fromUtf8(failure.newName); // as it was typed
    const QString reason = systemMessage(failure.code);
    return text + QStringLiteral(" : ") + (reason.isEmpty() ? ioErrorText(failure.code) : reason);
}

QString hostFailureText(const Failure &failure)
{
    if (failure.hostError == 0)
        return failureText(failure);
    return QString::fromLocal8Bit(std::strerror(failure.hostError)) + u'.';
}

QString letterFileFailureText(const Failure &failure)
{
    const QString file = displayHostPath(failure.file.hostPath);
    if (failure.operation == Operation::MakeFolder && file.isEmpty())
        return QStringLiteral("no folder for the drive letters (neither XDG_STATE_HOME nor HOME is set)");
    if (failure.operation == Operation::AwaitVolume)
        return QStringLiteral("%1 did not answer").arg(file);
    if (failure.code == win32::FileCorrupt)
        return QStringLiteral("%1 is damaged").arg(file);
    const QString verb = fileStepVerb(failure.operation);
    if (verb.isEmpty()) {
        // Not a step on the file (no memory, no thread for the request): the failure's own words.
        const QString text = hostFailureText(failure);
        return text.endsWith(u'.') ? text.chopped(1) : text;
    }
    QString text = verb + u' ' + file;
    if (failure.hostError != 0)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(failure.hostError));
    return text;
}

} // namespace sys
