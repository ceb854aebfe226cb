// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/failureguard.h"

#include "sys/errortext.h"

#include <QDebug>

#include <exception>
#include <new>

namespace window {

namespace {

FailureReporter &reporter()
{
    static FailureReporter current;
    return current;
}

// Without a window to show it (before it is made or after it is gone), a
// failure goes to the log.
void report(const QString &text)
{
    if (reporter())
        reporter()(text);
    else
        qWarning().noquote() << text;
}

} // namespace

FailureReporter setFailureReporter(FailureReporter next)
{
    FailureReporter previous = std::move(reporter());
    reporter() = std::move(next);
    return previous;
}

bool runGuarded(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (...) {
        reportFailure(std::current_exception());
    }
    return false;
}

void reportFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const sys::PlatformError &error) {
        report(sys::failureText(error));
    } catch (const std::bad_alloc &) {
        report(QStringLiteral("Mémoire insuffisante."));
    } catch (const std::exception &error) {
        report(QString::fromLocal8Bit(error.what()) + u'.');
    } catch (...) {
        report(QStringLiteral("Erreur inconnue."));
    }
}

} // namespace window
