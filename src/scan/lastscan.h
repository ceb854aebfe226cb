// The Verify command: walks a whole drive, counts the last-access dates of
// its visible files, and reports the most frequent one as the probable day
// of the last virus scan.
#pragma once

#include "sys/dialogs.h"
#include "sys/findfile.h"

#include <QByteArray>
#include <QString>

namespace scan {

// How the walk talks to the window that runs it.
class WalkObserver
{
public:
    virtual ~WalkObserver() = default;
    virtual void walkStarted() = 0; // show the busy state
    virtual void walkEnded() = 0; // restore it; runs on every way out
    // Shows the entry just collected and lets the window handle pending events.
    virtual void showProgress(const QString &path) = 0;
    virtual void clearProgress() = 0;
    // Whether the user asked the walk to end (closing the window).
    virtual bool stopRequested() const = 0;
};

enum class VerifyEnd { Reported, NothingToCount, Refused, Stopped };

// The result message for the drive letter, the winning date's weekday number
// (1 Sunday .. 7 Saturday) and its text.
QString lastScanMessage(char driveLetter, int weekday, const QString &dateText);
QString nothingToCountMessage(char driveLetter);
inline const QString HardDriveOnlyMessage = QStringLiteral("Go on a hard drive !");

// Runs the command for the drive of `directory` (the directory list's current
// directory): refuses drives A and B, else walks the drive, then reports.
VerifyEnd verifyDrive(const QByteArray &directory, sys::Dialogs &dialogs, WalkObserver &observer);

} // namespace scan
