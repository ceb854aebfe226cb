// SPDX-License-Identifier: GPL-3.0-or-later
// Why an operand names nothing to act on, as a value: what the refusal is
// about (the operand as typed, the drive letter, the two files that answer
// to it, the platform's failure met on the way), never a text made from it.
// An operand is often resolved in a helper process (helperprocess.h); the
// value crosses its pipe through the stream operators below, and the
// command line words it where it says it (refusalText).
#pragma once

#include "sys/errors.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>

#include <optional>

namespace cli {

enum class RefusalReason : quint8 {
    EmptyOperand, // an empty DRIVE-OR-PATH
    NotOnAnyDrive, // no drive holds the operand
    CurrentFolderOnNoDrive, // no drive holds the current folder (`operand` is its host path)
    NoSuchDrive, // the operand's letter names no drive
    DriveNotSurveyed, // drives A and B are not surveyed
    TwoReadings, // two files answer to a typed drive path ("\xHH" as a separator or a byte)
    NotAFile, // --dates reads files, and the operand is a folder
    Failed, // the platform failed while the operand was resolved or looked up
};

struct Refusal {
    RefusalReason reason = RefusalReason::NotOnAnyDrive;
    QByteArray operand; // as typed; the current folder's host path for CurrentFolderOnNoDrive
    char letter = 0; // the drive, for NoSuchDrive and DriveNotSurveyed
    QByteArray firstHostPath; // the two files that answer, for TwoReadings
    QByteArray secondHostPath;
    std::optional<sys::Failure> failure; // for Failed
    bool operator==(const Refusal &) const = default;
};

Refusal refusalOf(RefusalReason reason, const QByteArray &operand);
Refusal noSuchDrive(char letter);
Refusal driveNotSurveyed(char letter);
Refusal failedFor(const QByteArray &operand, sys::Failure failure);

// The line the command line says of a refusal, after its own name.
QString refusalText(const Refusal &refusal);

// The value as it crosses a helper's pipe. Reading a reason this program
// does not know marks the stream corrupt.
QDataStream &operator<<(QDataStream &out, const Refusal &refusal);
QDataStream &operator>>(QDataStream &in, Refusal &refusal);

} // namespace cli
