// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/drivescommand.h"

#include "cli/exitstatus.h"
#include "cli/helperprocess.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "sys/displayname.h"
#include "sys/drives.h"
#include "sys/volumesizeprocess.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace cli {

namespace {

// Lists the drives as an aligned table, as JSON or as brief lines. printDrives has a helper
// process run listingInHelper, which reads the drives, formats them into finished lines and
// serializes these with any notice about the letters; printDrives then decodes the answer and
// prints it. For the table and JSON, listDrives first pairs each drive with its size, and a drive
// without one is still listed. The text doubles as a marker: drivesTable compares cells with it to
// choose their alignment.
const QString NotAnswering = QStringLiteral("not answering");

QString kindWord(sys::DriveKind kind)
{
    switch (kind) {
    case sys::DriveKind::Removable:
        return QStringLiteral("removable");
    case sys::DriveKind::Fixed:
        return QStringLiteral("fixed");
    case sys::DriveKind::Network:
        return QStringLiteral("network");
    case sys::DriveKind::CdRom:
        return QStringLiteral("cdrom");
    case sys::DriveKind::RamDisk:
        return QStringLiteral("ramdisk");
    }
    // A value outside the enumerators gets an empty word.
    return {};
}

QString letterOf(const sys::Drive &drive)
{
    return QChar::fromLatin1(drive.letter) + QStringLiteral(":");
}

// What a drive is called: its label, or for a network drive its share.
QString labelOf(const sys::Drive &drive)
{
    if (drive.kind == sys::DriveKind::Network)
        return sys::displayHostPath(drive.connection); // "//server/share", "host:/path": its "/" are separators
    return sys::displayName(drive.volumeName);
}

QString sizeText(std::uint64_t bytes)
{
    return QLocale().formattedDataSize(qint64(bytes));
}

// The cells must stay in the order of the header in drivesTable, which also relies on size and
// free space being columns 5 and 6. A volume without a size gets the marker in column 5 and an
// empty cell in column 6.
QStringList columnsOf(const ListedDrive &listed)
{
    const sys::Drive &drive = listed.drive;
    return {letterOf(drive),
            kindWord(drive.kind),
            labelOf(drive),
            sys::displayHostPath(drive.mountPoint),
            QString::fromUtf8(drive.fileSystem),
            listed.size ? sizeText(listed.size->total) : NotAnswering,
            listed.size ? sizeText(listed.size->available) : QString()};
}

} // namespace

QList<ListedDrive> listDrives(const QList<sys::Drive> &table, std::chrono::milliseconds limit)
{
    QList<QByteArray> mountPoints;
    for (const sys::Drive &drive : table)
        mountPoints.append(drive.mountPoint);
    // In child processes: a thread left waiting on a silent volume would keep
    // the program from ending.
    const auto sizes = sys::volumeSizesInChildProcesses(mountPoints, limit);
    // Sizes are matched to drives by position, so mountPoints has to be filled in table order,
    // with no drive skipped.
    QList<ListedDrive> listed;
    for (qsizetype i = 0; i < table.size(); ++i)
        listed.append({table[i], sizes[i]});
    return listed;
}

QStringList drivesTable(const QList<ListedDrive> &drives)
{
    // The header is an ordinary first row, so its titles count towards the widths and are aligned
    // like the cells below them. It also keeps rows.first() valid when there are no drives.
    QList<QStringList> rows{{QStringLiteral("Drive"), QStringLiteral("Kind"), QStringLiteral("Label"),
                             QStringLiteral("Mount point"), QStringLiteral("File system"), QStringLiteral("Size"),
                             QStringLiteral("Free")}};
    for (const ListedDrive &listed : drives)
        rows.append(columnsOf(listed));
    // Each width is the longest cell of its column, counted in QChars, so all rows must be built
    // before the first line can be laid out.
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    QStringList lines;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Sizes are set to the right so that their ends line up: with a column width of 7, "9
            // GiB" gets two spaces in front. The marker is words, not a number, and goes to the
            // left like the other text.
            const bool number = c >= 5 && row[c] != NotAnswering;
            const QString cell = number ? row[c].rightJustified(widths[c]) : row[c].leftJustified(widths[c]);
            line += (c == 0 ? QString() : QStringLiteral("  ")) + cell;
        }
        // Removes the padding at the end, such as the blank free-space cell of a volume that gave
        // no size. The front is unaffected, since a line starts with the drive letter or the
        // header's first title.
        lines.append(line.trimmed());
    }
    return lines;
}

// Size and free space are written as null, not 0, when the volume gave none, so a script can tell
// an unknown size from a full or empty volume. JSON numbers are doubles here, exact for byte
// counts up to 2^53.
QStringList drivesJson(const QList<ListedDrive> &drives)
{
    QStringList lines;
    for (const ListedDrive &listed : drives) {
        const sys::Drive &drive = listed.drive;
        const QJsonObject object{
            {QStringLiteral("drive"), letterOf(drive)},
            {QStringLiteral("kind"), kindWord(drive.kind)},
            {QStringLiteral("label"), labelOf(drive)},
            {QStringLiteral("mountPoint"), sys::displayHostPath(drive.mountPoint)},
            {QStringLiteral("mountPointBytes"), QString::fromLatin1(drive.mountPoint.toBase64())},
            {QStringLiteral("fileSystem"), QString::fromUtf8(drive.fileSystem)},
            {QStringLiteral("answering"), listed.size.has_value()},
            {QStringLiteral("size"), listed.size ? QJsonValue(double(listed.size->total)) : QJsonValue()},
            {QStringLiteral("free"), listed.size ? QJsonValue(double(listed.size->available)) : QJsonValue()},
        };
        // The compact form contains no line breaks, which keeps each object on a line of its own.
        lines.append(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    return lines;
}

QStringList drivesBrief(const QList<sys::Drive> &drives)
{
    QStringList lines;
    for (const sys::Drive &drive : drives)
        lines.append(letterOf(drive) + u'\t' + sys::displayHostPath(drive.mountPoint));
    return lines;
}

namespace {

// The listing's lines, read in the helper process, and why its letters hold
// for this run only, if they do (the helper's standard error goes nowhere).
QByteArray listingInHelper(VerifyOutput output, const sys::VolumeBoundary &boundary)
{
    QString problem;
    QStringList lines;
    // The brief form skips listDrives, so no sizes are requested, and it leaves the problem text
    // empty, so printDrives shows no notice for it.
    if (output == VerifyOutput::Brief) {
        lines = drivesBrief(sys::drivesFromMountTable(boundary));
    } else {
        const QList<ListedDrive> listed = listDrives(sys::drives());
        problem = sys::lettersProblem().value_or(QString());
        lines = output == VerifyOutput::Json ? drivesJson(listed) : drivesTable(listed);
    }
    QByteArray answer;
    QDataStream out(&answer, QIODevice::WriteOnly);
    // The order and types written here must match what printDrives reads back: first the problem,
    // then the lines.
    out << problem << lines;
    return answer;
}

} // namespace

int printDrives(VerifyOutput output, const sys::VolumeBoundary &boundary)
{
    // Caught before the reading starts: it is made in a helper process, stopped by Ctrl+C.
    InterruptCatcher interrupts;
    const HelperAnswer answer = askInHelperProcess([output, &boundary] { return listingInHelper(output, boundary); });
    if (std::holds_alternative<HelperInterrupted>(answer) || InterruptCatcher::interrupted().load()) {
        printError(QStringLiteral("interrupted.")); // never a listing that came after Ctrl+C
        return Interrupted;
    }
    // With interruption and loss both returned early, the std::get below can take the bytes.
    if (const auto *lost = std::get_if<HelperLost>(&answer)) {
        printError(QStringLiteral("the drives could not be listed: %1.").arg(lost->reason));
        return SurveyFailed;
    }
    QDataStream in(std::get<QByteArray>(answer));
    QString problem;
    QStringList lines;
    in >> problem >> lines;
    // An empty text stands for no problem. The notice is given before the first line of the
    // listing.
    if (!problem.isEmpty())
        sys::sayLettersAreForThisRun(problem);
    for (const QString &line : lines)
        printLine(line);
    return Success;
}

} // namespace cli
