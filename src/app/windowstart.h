// SPDX-License-Identifier: GPL-3.0-or-later
// What the window needs before it can be shown: the arguments handed to
// QApplication (Qt's own options only, so that a folder named like a Qt
// option is never read as one), and a display. Without a display Qt would
// end the program with abort() and a paragraph about reinstalling it; here
// the user reads one line and the program ends with exit status 2.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace app {

// An argc and argv that live as long as the application that reads them.
class QtArguments
{
public:
    QtArguments(const char *program, const QList<QByteArray> &options);
    QtArguments(const QtArguments &) = delete;
    QtArguments &operator=(const QtArguments &) = delete;

    int &count() { return m_count; }
    char **values() { return m_pointers.data(); }

private:
    QList<QByteArray> m_arguments;
    std::vector<char *> m_pointers;
    int m_count = 0;
};

// Whether the environment names a display (X11 or Wayland) or a platform to
// open the window on.
bool displayIsNamed();

// Until released, a display that cannot be opened ends the program with
// "folvik: cannot open the window: <reason>" on standard error and exit
// status 2. Qt's other messages of that moment are held, and passed on
// when the guard is released (the display opened).
class NoDisplayGuard
{
public:
    NoDisplayGuard();
    ~NoDisplayGuard() { release(); }
    NoDisplayGuard(const NoDisplayGuard &) = delete;
    NoDisplayGuard &operator=(const NoDisplayGuard &) = delete;

    void release();

private:
    bool m_released = false;
};

} // namespace app
