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
#include "sys/errortext.h"
#include "sys/findfile.h"
#include "sys/volumerequest.h"

#include <QDataStream>
#include <QIODevice>

#include <map>
#include <optional>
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

// What became of one file: its place and stamps, the line that says why the
// operand names no file to date, or the platform's failure to look it up
// (worded by the program, not by the helper that met it).
struct FileAnswer {
    QString why; // empty when the operand named a file
    std::optional<sys::Failure> failure;
    QByteArray drivePath;
    QByteArray hostPath;
    sys::Win32FindData stamps;

    bool found() const { return why.isEmpty() && !failure; }
};

QDataStream &operator<<(QDataStream &out, const FileAnswer &file)
{
    out << file.why << file.failure.has_value();
    if (file.failure)
        out << *file.failure;
    return out << file.drivePath << file.hostPath << quint64(file.stamps.creationTime)
               << quint64(file.stamps.lastAccessTime) << quint64(file.stamps.lastWriteTime);
}

QDataStream &operator>>(QDataStream &in, FileAnswer &file)
{
    quint64 created = 0;
    quint64 accessed = 0;
    quint64 written = 0;
    bool failed = false;
    in >> file.why >> failed;
    if (failed)
        in >> file.failure.emplace();
    in >> file.drivePath >> file.hostPath >> created >> accessed >> written;
    file.stamps = {created, accessed, written};
    return in;
}

FileAnswer refused(const QByteArray &file, const QString &why)
{
    return FileAnswer{shownOperand(file) + QStringLiteral(": ") + why, {}, {}, {}, {}};
}

FileAnswer failed(const sys::Failure &failure)
{
    return FileAnswer{{}, failure, {}, {}, {}};
}

// Chooses the reading of one file and looks it up. Asks the volume.
FileAnswer lookedUp(const QByteArray &file, const PlacedOperand &placed)
{
    const auto chosen = chosenOnVolume(placed, file);
    if (const auto *refusal = std::get_if<Refusal>(&chosen))
        return FileAnswer{refusal->message, {}, {}, {}, {}};
    const PlacedPath &path = std::get<PlacedPath>(chosen);
    const sys::EntryLookup found = sys::lookUpEntry(path.hostPath);
    if (found.failure)
        return failed(*found.failure);
    if (found.isDirectory)
        return refused(file, QStringLiteral("is a folder; --dates reads files."));
    return FileAnswer{{}, {}, path.drivePath, path.hostPath, found.stamps};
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
        return std::vector<FileAnswer>(files.size(), failed(failure.failure()));
    }
}

// Places and looks up a run of files, each drive's files in one request.
// Runs in the helper process.
std::vector<FileAnswer> findAll(const sys::VolumeBoundary &boundary, const QList<QByteArray> &files)
{
    std::vector<FileAnswer> found(std::size_t(files.size()));
    std::map<char, std::vector<std::size_t>> perDrive;
    std::vector<std::optional<PlacedOperand>> placed(std::size_t(files.size()));
    for (std::size_t i = 0; i < std::size_t(files.size()); ++i) {
        auto place = placeByName(files[qsizetype(i)]);
        if (const auto *refusal = std::get_if<Refusal>(&place)) {
            found[i].why = refusal->message;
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
QByteArray encoded(const std::vector<FileAnswer> &files)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << sys::lettersProblem().value_or(QString()) << quint32(files.size());
    for (const FileAnswer &file : files)
        out << file;
    return bytes;
}

std::vector<FileAnswer> decoded(const QByteArray &bytes)
{
    QDataStream in(bytes);
    QString problem;
    quint32 count = 0;
    in >> problem >> count;
    if (!problem.isEmpty())
        sys::sayLettersAreForThisRun(problem);
    std::vector<FileAnswer> files(count);
    for (FileAnswer &file : files)
        in >> file;
    return files;
}

// A run of files found in a helper process; the exit status when the helper
// gave no answer.
std::variant<std::vector<FileAnswer>, ExitStatus> foundInHelper(const sys::VolumeBoundary &boundary,
                                                                const QList<QByteArray> &files)
{
    const HelperAnswer answer = askInHelperProcess([&boundary, &files] { return encoded(findAll(boundary, files)); });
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

// The line for a file that was not found: the command line words a failure
// to look it up as the system words its cause.
QString whyNotFound(const QByteArray &file, const FileAnswer &answer)
{
    if (!answer.failure)
        return answer.why;
    return shownOperand(file) + QStringLiteral(": ") + sys::hostFailureText(*answer.failure);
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

ExitStatus printDates(const QList<QByteArray> &files, VerifyOutput output, const sys::DateFormats &formats,
                      const sys::VolumeBoundary &boundary)
{
    InterruptCatcher interrupts; // the files are looked up in helper processes, stopped by Ctrl+C
    ExitStatus status = Success;
    bool first = true;
    for (qsizetype start = 0; start < files.size(); start += FilesPerRequest) {
        const QList<QByteArray> run = files.mid(start, FilesPerRequest);
        const auto found = foundInHelper(boundary, run);
        if (const auto *ended = std::get_if<ExitStatus>(&found))
            return *ended;
        const auto &answers = std::get<std::vector<FileAnswer>>(found);
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (!answers[i].found()) {
                printError(whyNotFound(run[qsizetype(i)], answers[i]));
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
