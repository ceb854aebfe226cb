// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/survey.h"

#include "scan/scantree.h"
#include "survey/surveycontrol.h"
#include "sys/drives.h"
#include "sys/findfile.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace survey {

namespace {

constexpr std::int64_t JulianDayOf1970 = 2440588;

std::optional<sys::Drive> driveWithLetter(const QList<sys::Drive> &drives, char letter)
{
    for (const sys::Drive &drive : drives) {
        if (sys::upperDriveLetter(drive.letter) == sys::upperDriveLetter(letter))
            return drive;
    }
    return std::nullopt;
}

AccessTimes accessTimesOf(const sys::Drive &drive)
{
    if (drive.mountOptions.split(',').contains("noatime"))
        return AccessTimes::NotRecorded;
    // FAT keeps the date of the last access and no time of day.
    if (drive.fileSystem == "vfat" || drive.fileSystem == "msdos")
        return AccessTimes::DateOnly;
    return AccessTimes::Recorded;
}

QDate localToday(const UtcOffsetAt &zone)
{
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    const std::int64_t local = now + zone(now).value_or(0);
    return QDate::fromJulianDay(local / 86400 - (local % 86400 < 0 ? 1 : 0) + JulianDayOf1970);
}

// A voting candidate: a file's last access, and whether it is later than
// its last change.
struct Stamp {
    sys::FileTime lastAccess;
    Reading reading;
};

// Stamps a worker gathers before it hands them to the counter.
constexpr std::size_t StampsPerBatch = 4096;

// The one counter of the walk. Workers hand it their stamps in batches, so
// that the lock is taken once per batch, never per entry, and the memory of
// the counter (one entry per distinct quarter hour) does not grow with the
// number of workers.
class SharedCounter
{
public:
    explicit SharedCounter(const UtcOffsetAt &zone) : m_counter(zone) { }

    void add(const std::vector<Stamp> &batch)
    {
        const std::lock_guard lock(m_mutex);
        for (const Stamp &stamp : batch) {
            if (m_counter.add(stamp.lastAccess, stamp.reading) && stamp.reading == Reading::ReadAfterWrite)
                m_readAfterWrite = true;
        }
    }

    // Only once every worker has handed over its last batch.
    const AccessDateCounter &counter() const { return m_counter; }
    // Whether a voting file was read after its last change.
    bool readAfterWrite() const { return m_readAfterWrite; }

private:
    std::mutex m_mutex;
    AccessDateCounter m_counter;
    bool m_readAfterWrite = false;
};

// The first NamedUnreadableFolders unreadable folders one worker met, in
// path order, kept as a heap whose top is the last of them: a drive with
// millions of them costs no more memory than a thousand.
class FirstPaths
{
public:
    void add(const QByteArray &path)
    {
        const auto later = [](const QByteArray &a, const QByteArray &b) { return pathSortsBefore(a, b); };
        if (m_paths.size() == NamedUnreadableFolders) {
            if (!pathSortsBefore(path, m_paths.front()))
                return;
            std::pop_heap(m_paths.begin(), m_paths.end(), later);
            m_paths.back() = path;
        } else {
            m_paths.push_back(path);
        }
        std::push_heap(m_paths.begin(), m_paths.end(), later);
    }
    const std::vector<QByteArray> &paths() const { return m_paths; }

private:
    std::vector<QByteArray> m_paths;
};

// What one worker of the walk gathers on its own, with no lock: its counts,
// merged into the survey in one place once the walk is over, and the stamps
// it has not yet handed to the shared counter.
struct Tally {
    Tally() { stamps.reserve(StampsPerBatch); }

    std::vector<Stamp> stamps; // not yet handed to the counter
    std::int64_t listedFolders = 0; // below the root, counted by their "." entries
    std::int64_t unlistedFolders = 0;
    FirstPaths unlistedPaths;
    bool rootUnlisted = false;
    // The entries this worker collected: written by it alone, read by the
    // worker that posts progress. On a cache line of its own, so that the
    // workers' counting does not slow each other down.
    alignas(64) std::atomic<std::int64_t> entries{0};
};

using Tallies = std::vector<std::unique_ptr<Tally>>;

std::int64_t entriesSoFar(const Tallies &tallies)
{
    std::int64_t entries = 0;
    for (const auto &tally : tallies)
        entries += tally->entries.load(std::memory_order_relaxed);
    return entries;
}

// CollectAccessDate, for one worker: every visible entry but "." and ".." is
// counted; entries that are not directories vote for the day of their last
// access. Each folder below the root hands out its "." when it is listed.
class Collector
{
public:
    Collector(Tally &tally, const Tallies &tallies, SharedCounter &counter, SurveyControl *control)
        : m_tally(tally), m_tallies(tallies), m_counter(counter), m_control(control)
    {
    }

    scan::Visit operator()(const QByteArray &dir, const sys::TSearchRec &entry)
    {
        if (m_control && m_control->stopRequested())
            return scan::Visit::StopWalk;
        if (entry.Name == ".") {
            ++m_tally.listedFolders;
            return scan::Visit::Continue;
        }
        if (entry.Name == "..")
            return scan::Visit::Continue;
        m_tally.entries.store(m_tally.entries.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (!(entry.Attr & sys::attr::Directory))
            keepStamp(entry.FindData);
        if (m_control && m_control->progressWanted())
            m_control->postProgress(sys::childPath(dir, entry.Name), entriesSoFar(m_tallies));
        return scan::Visit::Continue;
    }

private:
    void keepStamp(const sys::Win32FindData &times)
    {
        m_tally.stamps.push_back(
            {times.lastAccessTime, readingOf(times.lastAccessTime, times.lastWriteTime, times.changeTime)});
        if (m_tally.stamps.size() == StampsPerBatch) {
            m_counter.add(m_tally.stamps);
            m_tally.stamps.clear();
        }
    }

    Tally &m_tally;
    const Tallies &m_tallies;
    SharedCounter &m_counter;
    SurveyControl *m_control;
};

// The workers' tallies, added up into the survey's counts: the one place
// where what the workers gathered comes together, their last stamps included.
const AccessDateCounter &mergeInto(Survey &survey, const Tallies &tallies, SharedCounter &shared)
{
    bool rootListed = true;
    std::int64_t listedBelowRoot = 0;
    for (const auto &tally : tallies) {
        shared.add(tally->stamps);
        survey.entries += tally->entries.load(std::memory_order_relaxed);
        listedBelowRoot += tally->listedFolders;
        survey.unreadableFolders += tally->unlistedFolders;
        const auto &paths = tally->unlistedPaths.paths();
        survey.unreadablePaths.insert(survey.unreadablePaths.end(), paths.begin(), paths.end());
        rootListed = rootListed && !tally->rootUnlisted;
    }
    std::sort(survey.unreadablePaths.begin(), survey.unreadablePaths.end(), pathSortsBefore);
    if (survey.unreadablePaths.size() > NamedUnreadableFolders)
        survey.unreadablePaths.resize(NamedUnreadableFolders);
    survey.folders = listedBelowRoot + (rootListed ? 1 : 0);
    survey.entriesWithoutTime = shared.counter().withoutDate();
    // A volume that records reads shows some file read after its last change;
    // when none of the voting files was, the votes are likely unpacking days.
    if (survey.accessTimes == AccessTimes::Recorded && !shared.readAfterWrite())
        survey.accessTimes = AccessTimes::NeverAfterWrite;
    return shared.counter();
}

} // namespace

bool pathSortsBefore(const QByteArray &a, const QByteArray &b)
{
    // "\" sorts before every other byte, so that "C:\a\b" comes before "C:\a b".
    const auto key = [](char byte) { return byte == '\\' ? -1 : int(static_cast<unsigned char>(byte)); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&key](char x, char y) { return key(x) < key(y); });
}

bool isRefusedDrive(char driveLetter)
{
    return driveLetter == 'A' || driveLetter == 'B';
}

std::optional<sys::Drive> surveyedDrive(const SurveyArgs &args)
{
    const QByteArray root = sys::driveRoot(args.drivePath);
    return root.isEmpty() ? std::nullopt : driveWithLetter(args.drives, root[0]);
}

SurveyOutcome runSurvey(const SurveyArgs &args)
{
    SurveyOutcome outcome;
    Survey &survey = outcome.survey;
    QElapsedTimer clock;
    clock.start();

    survey.driveRoot = sys::driveRoot(args.drivePath);
    survey.driveLetter = survey.driveRoot.isEmpty() ? '?' : survey.driveRoot[0];
    const auto drive = surveyedDrive(args);
    if (!drive) {
        outcome.end = SurveyEnd::NoSuchDrive;
        return outcome;
    }
    survey.hostRoot = drive->mountPoint;
    survey.accessTimes = accessTimesOf(*drive);

    const scan::WalkStart start{survey.driveRoot, survey.hostRoot};
    SharedCounter counter(args.zone);
    Tallies tallies;
    std::vector<Collector> collectors;
    const int threads = std::max(args.walkThreads, 1);
    tallies.reserve(std::size_t(threads));
    collectors.reserve(std::size_t(threads));
    for (int worker = 0; worker < threads; ++worker) {
        tallies.push_back(std::make_unique<Tally>());
        collectors.emplace_back(*tallies.back(), tallies, counter, args.control);
    }
    const QByteArray rootPath = start.visitPath();
    scan::ScanTree(start, scan::WalkOptions{sys::attr::Directory | sys::attr::VolumeId, threads}, [&](int worker) {
        Tally &tally = *tallies[std::size_t(worker)];
        const auto countUnlisted = [&tally, &rootPath](const QByteArray &dir) {
            ++tally.unlistedFolders;
            tally.unlistedPaths.add(dir);
            if (dir == rootPath)
                tally.rootUnlisted = true;
        };
        return scan::Visitor{std::ref(collectors[std::size_t(worker)]), countUnlisted};
    });
    if (args.control && args.control->stopRequested()) {
        outcome.end = SurveyEnd::Stopped;
        return outcome;
    }

    const AccessDateCounter &merged = mergeInto(survey, tallies, counter);
    // Stop counts until the report is made: the last stamps may take a while to count.
    if (args.control && args.control->stopRequested()) {
        outcome.end = SurveyEnd::Stopped;
        return outcome;
    }
    for (const auto &[date, day] : merged.countsPerDate())
        survey.votesPerDate.push_back(
            DateVotes{sys::formatDate(args.formats, date), date, day.votes, day.readVotes, day.span});
    survey.today = localToday(args.zone);
    survey.seconds = double(clock.nsecsElapsed()) / 1e9;
    return outcome;
}

} // namespace survey
