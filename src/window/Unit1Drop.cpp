// SPDX-License-Identifier: GPL-3.0-or-later
// A folder or file dropped on the window from a file manager: the window
// shows it as `folvik PLACE` would open there, a file in its folder,
// selected. One local path at a time, and only while the lists can be used
// (not before the drives are read, nor during Verify). The place is looked
// at on a helper thread, through the window's boundary, since it may lie
// on a volume that does not answer; a place the window cannot show is said
// in a box, with the command line's words.
#include "Unit1.h"

#include "ui_Unit1.h"

#include "sys/drives.h"
#include "sys/errors.h"
#include "window/failureguard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace {

// The one local path a drag carries, as bytes: a name that is not UTF-8
// stays percent-encoded in the URL and arrives whole.
std::optional<QByteArray> droppedHostPath(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return std::nullopt;
    const QUrl url = mime->urls().first();
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!path.startsWith('/'))
        return std::nullopt;
    return path;
}

} // namespace

// The name box leaves drops to the window: it would take a dropped path as
// text and garble the name it shows.
void TForm1::takeDrops()
{
    setAcceptDrops(bool(m_placeOf));
    ui->Edit1->setAcceptDrops(false);
}

bool TForm1::takesDrops() const
{
    return m_placeOf && ui->DirectoryListBox1->isEnabled() && !m_walking;
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (takesDrops() && droppedHostPath(event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const auto hostPath = droppedHostPath(event->mimeData());
    if (!takesDrops() || !hostPath)
        return;
    event->acceptProposedAction();
    window::runGuarded([&] { showDroppedPlace(*hostPath); });
}

void TForm1::showDroppedPlace(const QByteArray &hostPath)
{
    const auto location = m_drives.locate(hostPath);
    const char drive = location ? location->drive.letter : shownDrive();
    m_boundary.askLater<PlaceReading>(
        sys::VolumeRequest::DroppedPlace, drive, this, [placeOf = m_placeOf, hostPath] { return placeOf(hostPath); },
        [this](const sys::Reply<PlaceReading> &reply) {
            window::runGuarded([&] {
                const PlaceReading &place = reply.get(); // a volume that did not answer: the failure box
                if (const auto *why = std::get_if<QString>(&place))
                    m_dialogs->message(sys::MessageKind::Failure, *why, sys::Buttons::Ok);
                else
                    showPlace(std::get<WindowPlace>(place));
            });
        });
}

void TForm1::showPlace(const WindowPlace &place)
{
    if (!takesDrops())
        return; // Verify started meanwhile: the lists stay where the walk found them
    ui->DirectoryListBox1->setDirectory(place.folder);
    if (!place.file.isEmpty())
        selectAskedFile(place.file);
}
