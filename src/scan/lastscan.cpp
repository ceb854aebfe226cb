#include "scan/lastscan.h"

#include "filedates/filedates.h"
#include "scan/accessdatecounter.h"
#include "scan/scantree.h"
#include "sys/drives.h"
#include "sys/localeformats.h"

#include <QElapsedTimer>

namespace scan {

namespace {

// The walk keeps the window alive at a steady rate, not once per entry.
constexpr qint64 ProgressIntervalMs = 30;

class BusyState
{
public:
    explicit BusyState(WalkObserver &observer) : m_observer(observer) { m_observer.walkStarted(); }
    ~BusyState() { m_observer.walkEnded(); }
    BusyState(const BusyState &) = delete;
    BusyState &operator=(const BusyState &) = delete;

private:
    WalkObserver &m_observer;
};

// CollectAccessDate: every visible entry but "." and ".." is collected;
// entries that are not directories vote for the day of their last access.
class Collector
{
public:
    Collector(AccessDateCounter &counter, WalkObserver &observer) : m_counter(counter), m_observer(observer)
    {
        m_sinceProgress.start();
    }

    Visit operator()(const QByteArray &dir, const sys::TSearchRec &entry)
    {
        if (entry.Name == "." || entry.Name == "..")
            return Visit::Continue;
        if (!(entry.Attr & sys::attr::Directory))
            m_counter.add(entry.FindData.lastAccessTime);
        if (m_sinceProgress.elapsed() >= ProgressIntervalMs) {
            m_observer.showProgress(QString::fromUtf8(dir + '\\' + entry.Name));
            m_sinceProgress.restart();
            if (m_observer.stopRequested())
                return Visit::StopWalk;
        }
        return Visit::Continue;
    }

private:
    AccessDateCounter &m_counter;
    WalkObserver &m_observer;
    QElapsedTimer m_sinceProgress;
};

} // namespace

QString lastScanMessage(char driveLetter, int weekday, const QString &dateText)
{
    return QStringLiteral("The date of your last virus detection,\r\n on disk ") + QChar::fromLatin1(driveLetter)
        + QStringLiteral(", is probably :\r\n\r\n") + QStringLiteral("      ")
        + QLatin1String(filedates::DayNames[weekday]) + u' ' + dateText;
}

QString nothingToCountMessage(char driveLetter)
{
    return QStringLiteral("No file with a last-access date was found on disk %1.").arg(QChar::fromLatin1(driveLetter));
}

VerifyEnd verifyDrive(const QByteArray &directory, sys::Dialogs &dialogs, WalkObserver &observer)
{
    const QByteArray scanDrive = sys::driveRoot(directory);
    const char letter = scanDrive.isEmpty() ? '?' : scanDrive[0];
    if (letter == 'A' || letter == 'B') {
        dialogs.message(sys::MessageKind::Error, HardDriveOnlyMessage, sys::Buttons::Ok);
        return VerifyEnd::Refused;
    }

    AccessDateCounter counter;
    {
        BusyState busy(observer);
        Collector collect(counter, observer);
        ScanTree(scanDrive, sys::attr::Directory | sys::attr::VolumeId, Recurse::Yes, std::ref(collect));
        if (observer.stopRequested())
            return VerifyEnd::Stopped;
        observer.clearProgress();
    }

    const auto winner = counter.winner(sys::currentFormats());
    if (!winner) {
        dialogs.message(sys::MessageKind::Warning, nothingToCountMessage(letter), sys::Buttons::Ok);
        return VerifyEnd::NothingToCount;
    }
    dialogs.message(sys::MessageKind::Warning,
                    lastScanMessage(letter, filedates::weekdayNumber(winner->date), winner->text), sys::Buttons::Ok);
    return VerifyEnd::Reported;
}

} // namespace scan
