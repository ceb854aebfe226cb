#include "scan/survey.h"

#include "scan/scantree.h"
#include "scan/surveycontrol.h"
#include "sys/drives.h"
#include "sys/findfile.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <map>

namespace scan {

namespace {

constexpr std::int64_t JulianDayOf1970 = 2440588;

std::optional<sys::Drive> driveWithLetter(const QList<sys::Drive> &drives, char letter)
{
    for (const sys::Drive &drive : drives) {
        if (QChar::toUpper(char16_t(drive.letter)) == QChar::toUpper(char16_t(letter)))
            return drive;
    }
    return std::nullopt;
}

AccessTimes accessTimesOf(const sys::Drive &drive)
{
    return drive.mountOptions.split(',').contains("noatime") ? AccessTimes::NotRecorded : AccessTimes::Recorded;
}

QDate localToday(const UtcOffsetAt &zone)
{
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    const std::int64_t local = now + zone(now).value_or(0);
    return QDate::fromJulianDay(local / 86400 - (local % 86400 < 0 ? 1 : 0) + JulianDayOf1970);
}

// A directory entry the walk goes into (as ScanTree decides): a real
// directory of the same volume, "." and ".." aside.
bool isEnterable(const sys::TSearchRec &entry)
{
    return (entry.Attr & sys::attr::Directory) && !(entry.Attr & (sys::attr::ReparsePoint | sys::attr::SysFile));
}

// CollectAccessDate: every visible entry but "." and ".." is counted; entries
// that are not directories vote for the day of their last access. Every
// folder below the root hands out its "." when it is listed, so those listed
// are counted by their "."; the ones the walk came to but could not list are
// the rest of the folders it tried to enter. The root has no "." entries.
class Collector
{
public:
    Collector(AccessDateCounter &counter, SurveyControl *control) : m_counter(counter), m_control(control) { }

    Visit operator()(const QByteArray &dir, const sys::TSearchRec &entry)
    {
        if (m_control && m_control->stopRequested())
            return Visit::StopWalk;
        if (entry.Name == ".") {
            ++folders;
            return Visit::Continue;
        }
        if (entry.Name == "..")
            return Visit::Continue;
        ++entries;
        if (dir.size() == RootPathLength)
            sawRootEntry = true;
        if (!(entry.Attr & sys::attr::Directory))
            m_counter.add(entry.FindData.lastAccessTime);
        else if (isEnterable(entry))
            ++foldersToEnter;
        if (m_control && m_control->progressWanted())
            m_control->postProgress(dir + '\\' + entry.Name, entries);
        return Visit::Continue;
    }

    static constexpr qsizetype RootPathLength = 2; // "C:", as the walk names the root
    std::int64_t entries = 0;
    std::int64_t folders = 0; // below the root
    std::int64_t foldersToEnter = 0; // below the root
    bool sawRootEntry = false;

private:
    AccessDateCounter &m_counter;
    SurveyControl *m_control;
};

bool textSortsBefore(const QCollator &collator, const QString &a, const QString &b)
{
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

} // namespace

std::optional<DateVotes> Survey::winner() const
{
    if (votesPerText.empty())
        return std::nullopt;
    return votesPerText.front();
}

std::int64_t Survey::totalVotes() const
{
    std::int64_t total = 0;
    for (const DateVotes &text : votesPerText)
        total += text.votes;
    return total;
}

std::vector<DateVotes> votesPerText(const std::vector<DateVotes> &votesPerDate)
{
    struct Group {
        DateVotes text;
        std::int64_t dateVotes = 0; // the votes of text.date alone
    };
    std::map<QString, Group> perText;
    for (const DateVotes &day : votesPerDate) {
        Group &group = perText[day.text];
        group.text.text = day.text;
        group.text.votes += day.votes;
        // The date the text stands for: most votes, the later one on a tie.
        if (std::pair(day.votes, day.date) > std::pair(group.dateVotes, group.text.date)) {
            group.text.date = day.date;
            group.dateVotes = day.votes;
        }
    }
    std::vector<DateVotes> sorted;
    sorted.reserve(perText.size());
    for (auto &entry : perText)
        sorted.push_back(std::move(entry.second.text));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(sorted.begin(), sorted.end(), [&collator](const DateVotes &a, const DateVotes &b) {
        return a.votes != b.votes ? a.votes > b.votes : textSortsBefore(collator, a.text, b.text);
    });
    return sorted;
}

SurveyOutcome runSurvey(const SurveyArgs &args)
{
    SurveyOutcome outcome;
    Survey &survey = outcome.survey;
    QElapsedTimer clock;
    clock.start();

    survey.driveRoot = sys::driveRoot(args.drivePath);
    survey.driveLetter = survey.driveRoot.isEmpty() ? '?' : survey.driveRoot[0];
    const auto drive = driveWithLetter(args.drives, survey.driveLetter);
    if (!drive) {
        outcome.end = SurveyEnd::NoSuchDrive;
        return outcome;
    }
    survey.hostRoot = drive->mountPoint;
    survey.accessTimes = accessTimesOf(*drive);

    AccessDateCounter counter(args.zone);
    Collector collect(counter, args.control);
    ScanTree(survey.driveRoot, sys::attr::Directory | sys::attr::VolumeId, Recurse::Yes, std::ref(collect));
    if (args.control && args.control->stopRequested()) {
        outcome.end = SurveyEnd::Stopped;
        return outcome;
    }

    for (const auto &[date, votes] : counter.votesPerDate())
        survey.votesPerDate.push_back(DateVotes{sys::formatDate(args.formats, date), date, votes});
    survey.votesPerText = votesPerText(survey.votesPerDate);
    survey.entries = collect.entries;
    // An empty root hands out nothing, as an unreadable one does.
    const bool rootListed = collect.sawRootEntry || QDir(QString::fromLocal8Bit(survey.hostRoot)).isReadable();
    survey.folders = collect.folders + (rootListed ? 1 : 0);
    survey.unreadableFolders =
        std::max<std::int64_t>(0, collect.foldersToEnter - collect.folders) + (rootListed ? 0 : 1);
    survey.entriesWithoutTime = counter.withoutDate();
    survey.today = localToday(args.zone);
    survey.seconds = double(clock.nsecsElapsed()) / 1e9;
    return outcome;
}

} // namespace scan
