// SPDX-License-Identifier: GPL-3.0-or-later
// Many small requests to many volumes at once, under one time limit for all
// of them: the facts of the drive table (is a mount point a folder, what is
// a volume's label, how large is it). Each request runs on a helper thread
// of its own, so that one silent volume holds only its own request; the
// caller waits for all of them at most the time limit, and a volume that
// has not answered by then is "not answering". A request still stuck on a
// volume from an earlier round through the same boundary is not made again
// (it fails at once), so that a mount storm over a silent volume does not
// pile up helper threads.
#pragma once

#include "sys/volumerequest.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace sys {

namespace detail {

// Runs probes[i]() for each i on a helper thread and waits at most `limit`
// for all of them; answered[i] tells which ones ended in time. The probes
// own all they use: a probe that does not answer may run on after this returns.
QList<bool> runProbes(const VolumeBoundary &boundary, VolumeProbe kind, const QList<QByteArray> &mountPoints,
                      const QList<std::function<void()>> &probes, std::chrono::milliseconds limit);

} // namespace detail

// The answer of `probe` for each mount point, or none for a volume that did
// not answer within `limit` (or threw), asked through `boundary`. Never
// waits longer than `limit`.
template<typename Answer>
QList<std::optional<Answer>>
probeVolumes(const VolumeBoundary &boundary, VolumeProbe kind, const QList<QByteArray> &mountPoints,
             std::function<Answer(const QByteArray &)> probe, std::chrono::milliseconds limit)
{
    QList<std::shared_ptr<std::optional<Answer>>> answerSlots;
    QList<std::function<void()>> probes;
    for (const QByteArray &mountPoint : mountPoints) {
        auto slot = std::make_shared<std::optional<Answer>>();
        answerSlots.append(slot);
        probes.append([slot, probe, mountPoint] {
            try {
                *slot = probe(mountPoint);
            } catch (...) {
                slot->reset();
            }
        });
    }
    const QList<bool> answered = detail::runProbes(boundary, kind, mountPoints, probes, limit);
    QList<std::optional<Answer>> answers;
    for (qsizetype i = 0; i < answerSlots.size(); ++i)
        answers.append(answered[i] ? *answerSlots[i] : std::nullopt);
    return answers;
}

} // namespace sys
