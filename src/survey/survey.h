// SPDX-License-Identifier: GPL-3.0-or-later
// The Verify survey of a drive as data: walks the whole drive, counts the
// last-access dates of its visible files per date text, and returns what it
// found. The drive table, the date formats and the time zone come as
// arguments, so it runs on any thread; the window and the command line only
// show its result. The walk starts from the drive's host directory as the
// snapshot of the drive table gives it, with several workers.
#pragma once

#include "scan/scantree.h"
#include "survey/accessdatecounter.h"
#include "sys/localeformats.h"
#include "sys/mountinfo.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace survey {

class SurveyControl;

// Votes for one date, with its text in the short date format (two dates
// may share a text: 2001-03-14 and 2101-03-14 are both 3/14/01).
struct DateVotes {
    QString text;
    QDate date;
    std::int64_t votes = 0;
    std::int64_t readVotes = 0; // of files read after they were last written (dayspan.h)
    DaySpan span; // the shortest stretch of the day with 90 % of its votes
};

// Whether the drive's volume records when files are read.
enum class AccessTimes {
    Recorded,
    NotRecorded, // "noatime" among its mount options
    NeverAfterWrite, // no voting file was read after its last change: a volume that may not record reads
    DateOnly, // the file system keeps the date of a read, not its time (FAT)
};

// The unreadable folders a survey names: the first ones in path order (see
// pathSortsBefore), so that every run names the same ones.
inline constexpr std::size_t NamedUnreadableFolders = 1000;

// The order in which unreadable folders are named: name by name, each by its
// bytes, so that a folder comes right before its inside.
bool pathSortsBefore(const QByteArray &a, const QByteArray &b);

struct Survey {
    char driveLetter = '?';
    QByteArray driveRoot; // "C:\"
    QByteArray hostRoot; // the mount point of its volume
    std::vector<DateVotes> votesPerDate; // in date order, each with its own text (ranked in report/)
    std::int64_t entries = 0; // visible entries listed, "." and ".." aside
    std::int64_t folders = 0; // folders listed, the root included
    std::int64_t unreadableFolders = 0; // folders the walk came to but could not list (or only in part)
    // The drive paths of the first NamedUnreadableFolders of them, in path order.
    std::vector<QByteArray> unreadablePaths;
    std::int64_t entriesWithoutTime = 0; // files whose access time has no DOS date
    double seconds = 0; // the time the walk and count took
    AccessTimes accessTimes = AccessTimes::Recorded;
    QDate today; // the local date when the survey ended
};

struct SurveyArgs {
    QByteArray drivePath; // any path on the drive, e.g. "C:\" or "C:\Users"; the whole drive is surveyed
    QList<sys::Drive> drives; // a snapshot of the drive table
    sys::DateFormats formats;
    UtcOffsetAt zone = sys::localUtcOffset;
    SurveyControl *control = nullptr; // stop and progress; none: runs to the end
    int walkThreads = scan::defaultWalkThreads(); // the workers that walk the drive
};

enum class SurveyEnd { Finished, Stopped, NoSuchDrive };

struct SurveyOutcome {
    SurveyEnd end = SurveyEnd::Finished;
    Survey survey; // complete only when the survey finished
};

// Verify is for hard drives: drives A and B (floppy drives) are refused by
// every face that starts a survey (the window's button, --verify).
bool isRefusedDrive(char driveLetter);

// The drive of args.drivePath in args.drives; none when there is none.
std::optional<sys::Drive> surveyedDrive(const SurveyArgs &args);

// Walks the drive of args.drivePath and counts. Drives A and B are refused
// before a survey starts (isRefusedDrive), where the refusal can be told.
SurveyOutcome runSurvey(const SurveyArgs &args);

} // namespace survey
