// SPDX-License-Identifier: GPL-3.0-or-later
// The words for a platform failure, made where it is shown: by the window's
// failure box and by the command line's error line, from the failure's code,
// operation and file, so that both faces say the same.
//
// A refused Delete, Rename or Execute names the file and gives the reason in
// the platform's French system wording ("Impossible de renommer C:\a.txt en
// b.txt : Impossible de créer un fichier déjà existant."); a volume that is
// not ready and every other failure keep the short "Erreur E/S N." of the
// run-time library.
#pragma once

#include "sys/errors.h"

#include <QString>

namespace sys {

// The platform's French system message for a Win32 error code, as its
// message table words it ("Accès refusé."); empty for a code it lacks.
QString systemMessage(int win32Code);

// "Erreur E/S N.": the run-time library's input-output error.
QString ioErrorText(int win32Code);

// What the window and the command line say of a drive letter (either case)
// that no volume stands for: "no drive Q: on this machine.", the same words
// in every mode (the command line puts its name before them).
QString noSuchDriveText(char letter);

// What the user is told of a failure, with its final full stop.
QString failureText(const Failure &failure);
inline QString failureText(const PlatformError &failure)
{
    return failureText(failure.failure());
}

// What the command line says of a failure that came from the host's own
// error number: the system's words for it ("No such file or directory."),
// as the prompt's other tools word it; failureText for any other failure.
QString hostFailureText(const Failure &failure);

// Why the file of drive letters could not be used (sys/letterstatefile.h),
// as the command line's notice that the letters hold for this run only says
// it, without a final full stop: "cannot read /home/ann/.local/state/folvik/
// drive-letters: Permission denied", "... is damaged", "... did not answer".
QString letterFileFailureText(const Failure &failure);

} // namespace sys
