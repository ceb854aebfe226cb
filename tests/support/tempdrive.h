// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary directory given to the platform layer as a drive, and helpers
// that build small fixture trees in it with chosen time stamps.
#pragma once

#include "sys/drives.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace testsupport {

class TempDrive
{
public:
    // Shows the folder as the drive with `letter` in a drive table of its
    // own, beside the machine's mounted volumes, until it goes.
    explicit TempDrive(char letter = 'T', sys::DriveKind kind = sys::DriveKind::Fixed);
    // Shows the folder in `table` (another drive's, for a test with two
    // drives), in place of any folder shown under `letter`, until it goes.
    explicit TempDrive(const sys::DriveTable &table, char letter = 'T', sys::DriveKind kind = sys::DriveKind::Fixed);
    ~TempDrive();
    TempDrive(const TempDrive &) = delete;
    TempDrive &operator=(const TempDrive &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The drive table that shows the folder.
    const sys::DriveTable &table() const { return m_table; }
    char letter() const { return m_letter; }
    // The host path of a relative path inside the drive ("a/b").
    QByteArray host(const QByteArray &relative = {}) const;
    // The drive path of a relative path inside the drive: "T:\a\b" (or "T:\" for the root).
    QByteArray path(const QByteArray &relative = {}) const;

    void makeDir(const QByteArray &relative) const;
    void makeFile(const QByteArray &relative, const QByteArray &content = "x") const;
    void makeLink(const QByteArray &relative, const QByteArray &target) const;
    void makeFifo(const QByteArray &relative) const;
    // Sets the access and write times (UTC); ctime moves, so set times last.
    void setTimes(const QByteArray &relative, const QDateTime &access, const QDateTime &write) const;

private:
    QTemporaryDir m_dir;
    sys::DriveTable m_table;
    char m_letter;
    std::optional<sys::Drive> m_hidden; // a folder shown under the same letter before
};

// The first bytes of a file and whether an entry exists, by the raw bytes of
// its host path (QFile cannot name files that are not UTF-8).
QByteArray contentOf(const QByteArray &hostPath);
bool exists(const QByteArray &hostPath);

// Whether the tests run with root's right to read everything.
bool runningAsRoot();

// Runs a check as an unprivileged user (in a child process when running as
// root, since root reads every directory) and returns its result.
bool runUnprivileged(const std::function<bool()> &check);

} // namespace testsupport
