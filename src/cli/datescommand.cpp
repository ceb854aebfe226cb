// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/datescommand.h"

#include "cli/datesjson.h"
#include "cli/helperprocess.h"
#include "cli/interrupt.h"
#include "cli/operandpaths.h"
#include "cli/output.h"
#include "filedates/filedates.h"
#include "sys/displayname.h"
#include "sys/drives.h"
#include "sys/findfile.h"
#include "sys/volumerequest.h"

#include <QDataStream>
#include <QIODevice>

#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace cli {

namespace {

// Where a file's lines stand: alone, or after their drive path, first or after another file's.
enum class Spacing { Alone, First, AfterAnother };

// Files looked up in one request to a volume: a request costs a thread, which
// would double the time of a long list asked file by file. Each run of files
// is also one helper process.
constexpr qsizetype FilesPerRequest = 64;

// What became of one file: its place and stamps, or why the operand names
// no file to date, a failure to look it up included (worded by the program,
// not by the helper that met it).
struct FileAnswer {
    std::optional<Refusal> refusal; // none when the operand named a file
    QByteArray drivePath;
    QByteArray hostPath;
    sys::Win32FindData stamps;

    bool found() const { return !refusal; }
};

QDataStream &operator<<(QDataStream &out, const FileAnswer &file)
{
    out << file.refusal.has_value();
    if (file.refusal)
        out << *file.refusal;
    return out << file.drivePath << file.hostPath << quint64(file.stamps.creationTime)
               << quint64(file.stamps.lastAccessTime) << quint64(file.stamps.lastWriteTime);
}

QDataStream &operator>>(QDataStream &in, FileAnswer &file)
{
    quint64 created = 0;
    quint64 accessed = 0;
    quint64 written = 0;
    bool refused = false;
    in >> refused;
    if (refused)
        in >> file.refusal.emplace();
    in >> file.drivePath >> file.hostPath >> created >> accessed >> written;
    file.stamps = {created, accessed, written};
    return in;
}

FileAnswer refusedAnswer(Refusal refusal)
{
    return FileAnswer{std::move(refusal), {}, {}, {}};
}

// Chooses the reading of one file and looks it up. Asks the volume.
FileAnswer lookedUp(const QByteArray &file, const PlacedOperand &placed)
{
    const auto chosen = chosenOnVolume(placed, file);
    if (const auto *refusal = std::get_if<Refusal>(&chosen))
        return refusedAnswer(*refusal);
    const PlacedPath &path = std::get<PlacedPath>(chosen);
    const sys::EntryLookup found = sys::lookUpEntry(path.hostPath);
    if (found.failure)
        return refusedAnswer(failedFor(file, *found.failure));
    if (found.isDirectory)
        return refusedAnswer(refusalOf(RefusalReason::NotAFile, file));
    return FileAnswer{{}, path.drivePath, path.hostPath, found.stamps};
}

// Looks the files of one drive up in one request under the volume's time
// limit; every one of them is not ready when the volume does not answer.
std::vector<FileAnswer> lookUpOnDrive(const sys::VolumeBoundary &boundary, char drive,
                                      const std::vector<std::pair<QByteArray, PlacedOperand>> &files)
{
    try {
        return boundary.askWithinTimeLimit<std::vector<FileAnswer>>(sys::VolumeRequest::ReadDates, drive, [files] {
            std::vector<FileAnswer> found;
            found.reserve(files.size());
            for (const auto &[file, placed] : files)
                found.push_back(lookedUp(file, placed));
            return found;
        });
    } catch (const sys::PlatformError &failure) {
        std::vector<FileAnswer> notReady;
        notReady.reserve(files.size());
        for (const auto &[file, placed] : files)
            notReady.push_back(refusedAnswer(failedFor(file, failure.failure())));
        return notReady;
    }
}

// Places and looks up a run of files, each drive's files in one request.
// Runs in the helper process.
std::vector<FileAnswer> findAll(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                const QList<QByteArray> &files)
{
    std::vector<FileAnswer> found(std::size_t(files.size()));
    std::map<char, std::vector<std::size_t>> perDrive;
    std::vector<std::optional<PlacedOperand>> placed(std::size_t(files.size()));
    for (std::size_t i = 0; i < std::size_t(files.size()); ++i) {
        auto place = placeByName(drives, files[qsizetype(i)]);
        if (const auto *refusal = std::get_if<Refusal>(&place)) {
            found[i].refusal = *refusal;
            continue;
        }
        placed[i] = std::get<PlacedOperand>(std::move(place));
        perDrive[placed[i]->plain.drivePath[0]].push_back(i);
    }
    for (const auto &[drive, indexes] : perDrive) {
        std::vector<std::pair<QByteArray, PlacedOperand>> onDrive;
        onDrive.reserve(indexes.size());
        for (const std::size_t i : indexes)
            onDrive.emplace_back(files[qsizetype(i)], *placed[i]);
        const std::vector<FileAnswer> answers = lookUpOnDrive(boundary, drive, onDrive);
        for (std::size_t k = 0; k < indexes.size(); ++k)
            found[indexes[k]] = answers[k];
    }
    return found;
}

// The answers, after why the drive letters hold for this run only, if they do
// (the helper's standard error goes nowhere).
QByteArray encoded(const sys::DriveTable &drives, const std::vector<FileAnswer> &files)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    putLettersNotice(out, drives.lettersProblem());
    out << quint32(files.size());
    for (const FileAnswer &file : files)
        out << file;
    return bytes;
}

std::vector<FileAnswer> decoded(const QByteArray &bytes)
{
    QDataStream in(bytes);
    sayLettersNotice(in);
    quint32 count = 0;
    in >> count;
    std::vector<FileAnswer> files(count);
    for (FileAnswer &file : files)
        in >> file;
    return files;
}

// A run of files found in a helper process; the exit status when the helper
// gave no answer.
std::variant<std::vector<FileAnswer>, ExitStatus>
foundInHelper(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary, const QList<QByteArray> &files)
{
    const HelperAnswer answer =
        askInHelperProcess([&drives, &boundary, &files] { return encoded(drives, findAll(drives, boundary, files)); });
    if (std::holds_alternative<HelperInterrupted>(answer) || InterruptCatcher::interrupted().load()) {
        printError(QStringLiteral("interrupted."));
        return Interrupted;
    }
    if (const auto *lost = std::get_if<HelperLost>(&answer)) {
        printError(QStringLiteral("the files could not be looked up: %1.").arg(lost->reason));
        return SurveyFailed;
    }
    return decoded(std::get<QByteArray>(answer));
}

void printFound(const QByteArray &file, const FileAnswer &found, VerifyOutput output, Spacing spacing,
                const sys::DateFormats &formats)
{
    const auto table = filedates::dateTable(found.stamps, formats);
    if (output == VerifyOutput::Json) {
        printBytesLine(datesJson(file, found.drivePath, found.hostPath, table));
        return;
    }
    if (spacing != Spacing::Alone) {
        if (spacing == Spacing::AfterAnother)
            printLine(QString());
        printLine(sys::displayName(found.drivePath)); // as the window shows it
    }
    for (const filedates::DateRow &row : table)
        printLine(row.line());
}

} // namespace

ExitStatus printDates(const sys::DriveTable &drives, const QList<QByteArray> &files, VerifyOutput output,
                      const sys::DateFormats &formats, const sys::VolumeBoundary &boundary)
{
    InterruptCatcher interrupts; // the files are looked up in helper processes, stopped by Ctrl+C
    ExitStatus status = Success;
    bool first = true;
    for (qsizetype start = 0; start < files.size(); start += FilesPerRequest) {
        const QList<QByteArray> run = files.mid(start, FilesPerRequest);
        const auto found = foundInHelper(drives, boundary, run);
        if (const auto *ended = std::get_if<ExitStatus>(&found))
            return *ended;
        const auto &answers = std::get<std::vector<FileAnswer>>(found);
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (!answers[i].found()) {
                printError(refusalText(*answers[i].refusal));
                status = BadArguments;
                continue;
            }
            const Spacing spacing = files.size() == 1 ? Spacing::Alone : first ? Spacing::First : Spacing::AfterAnother;
            printFound(run[qsizetype(i)], answers[i], output, spacing, formats);
            first = false;
        }
    }
    return status;
}

} // namespace cli
