// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/refusal.h"

#include "report/reporttexts.h"
#include "sys/displayname.h"
#include "sys/drivepath.h"
#include "sys/errortext.h"

#include <utility>

namespace cli {

namespace {

// For operands as typed only; paths of this machine go through sys::displayHostPath instead.
QString shown(const QByteArray &operand)
{
    return sys::displayTypedText(operand);
}

QString twoReadingsText(const Refusal &refusal)
{
    // All three texts go into one arg() call, which fills the places in a single pass. With
    // chained calls, a file name holding "%2" would itself be taken for a place to fill.
    return QStringLiteral("%1: two files answer to it, %2 and %3 (\"\\xHH\" read as a separator, or as a byte of a "
                          "name); name the one you mean by its path on this machine.")
        .arg(shown(refusal.operand), sys::displayHostPath(refusal.firstHostPath),
             sys::displayHostPath(refusal.secondHostPath));
}

// A failure met while the operand was resolved is said as the system says
// its cause, after the operand (sys::hostFailureText).
QString failedText(const Refusal &refusal)
{
    // A Refusal can say Failed and hold no failure, for one when it was read from a damaged
    // stream; a default Failure then supplies the cause, so the optional is never read while
    // empty.
    const QString cause = refusal.failure ? sys::hostFailureText(*refusal.failure) : sys::failureText(sys::Failure{});
    return shown(refusal.operand) + QStringLiteral(": ") + cause;
}

} // namespace

// Sets only the reason and the operand; the rest keeps its defaults. A reason that needs more,
// such as the two paths of TwoReadings, must have them filled in afterwards.
Refusal refusalOf(RefusalReason reason, const QByteArray &operand)
{
    Refusal refusal;
    refusal.reason = reason;
    refusal.operand = operand;
    return refusal;
}

Refusal noSuchDrive(char letter)
{
    // No operand is kept, since the text for this reason uses only the letter. The letter is
    // stored in upper case, so refusals for "c" and "C" compare equal.
    Refusal refusal = refusalOf(RefusalReason::NoSuchDrive, {});
    refusal.letter = sys::upperDriveLetter(letter);
    return refusal;
}

Refusal driveNotSurveyed(char letter)
{
    Refusal refusal = refusalOf(RefusalReason::DriveNotSurveyed, {});
    refusal.letter = sys::upperDriveLetter(letter);
    return refusal;
}

Refusal failedFor(const QByteArray &operand, sys::Failure failure)
{
    Refusal refusal = refusalOf(RefusalReason::Failed, operand);
    refusal.failure = std::move(failure);
    return refusal;
}

QString refusalText(const Refusal &refusal)
{
    // There is no default case, which lets a compiler warn about a reason without a text. Failed
    // leaves the switch for the last return, and so would a value outside the enum.
    switch (refusal.reason) {
    case RefusalReason::EmptyOperand:
        return QStringLiteral("an empty DRIVE-OR-PATH names no drive.");
    case RefusalReason::NotOnAnyDrive:
        return QStringLiteral("%1: not on any drive.").arg(shown(refusal.operand));
    case RefusalReason::CurrentFolderOnNoDrive:
        // For this reason the operand is a host path and not typed text, hence the other display
        // function.
        return QStringLiteral("%1 (the current folder): not on any drive.").arg(sys::displayHostPath(refusal.operand));
    case RefusalReason::NoSuchDrive:
        return sys::noSuchDriveText(refusal.letter);
    case RefusalReason::DriveNotSurveyed:
        return report::HardDriveOnlyMessage
            + QStringLiteral(" (%1: is not surveyed)").arg(QChar::fromLatin1(refusal.letter));
    case RefusalReason::TwoReadings:
        return twoReadingsText(refusal);
    case RefusalReason::NotAFile:
        return QStringLiteral("%1: is a folder; --dates reads files.").arg(shown(refusal.operand));
    case RefusalReason::Failed:
        break;
    }
    return failedText(refusal);
}

QDataStream &operator<<(QDataStream &out, const Refusal &refusal)
{
    // The order and widths here must match operator>> field by field. The flag goes before the
    // failure because the reader has to know whether one follows.
    out << quint8(refusal.reason) << refusal.operand << qint8(refusal.letter) << refusal.firstHostPath
        << refusal.secondHostPath << refusal.failure.has_value();
    if (refusal.failure)
        out << *refusal.failure;
    return out;
}

QDataStream &operator>>(QDataStream &in, Refusal &refusal)
{
    quint8 reason = 0;
    qint8 letter = 0;
    bool failed = false;
    in >> reason >> refusal.operand >> letter >> refusal.firstHostPath >> refusal.secondHostPath >> failed;
    // The target may hold an earlier value; without the reset its old failure would survive a
    // refusal that has none.
    refusal.failure.reset();
    if (failed)
        in >> refusal.failure.emplace();
    // The bound relies on Failed being the last reason: one added after it would be refused here
    // until the bound is moved.
    if (reason > quint8(RefusalReason::Failed))
        in.setStatus(QDataStream::ReadCorruptData);
    // A number is cast to the enum only while the stream is sound. After a short or corrupt read
    // the reason becomes Failed and the other fields may be half filled, so the caller must look
    // at the stream's status.
    refusal.reason = in.status() == QDataStream::Ok ? RefusalReason(reason) : RefusalReason::Failed;
    refusal.letter = char(letter);
    return in;
}

} // namespace cli
