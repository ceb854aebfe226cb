// SPDX-License-Identifier: GPL-3.0-or-later
// What the survey's own process tells the program through a pipe: the
// volume's estimate, the progress of the walk, and its outcome (or what it
// threw), each as one frame of bytes, so that the command line can render the
// survey exactly as if it had run in its own process.
#pragma once

#include "survey/survey.h"
#include "survey/surveyrun.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace cli {

// The volume's used inodes, the share's denominator (0 when unknown).
struct SurveyEstimate {
    std::uint64_t entries = 0;
};

// Entries collected so far.
struct SurveyProgress {
    std::int64_t entries = 0;
};

using SurveyMessage = std::variant<SurveyEstimate, SurveyProgress, survey::SurveyOutcome, survey::SurveyFailure>;

// One message as a frame: its length in 4 bytes (big-endian), then its bytes
// as QDataStream writes them.
QByteArray frameOf(const SurveyMessage &message);

// Reads frames from bytes that come in pieces of any size.
class SurveyMessageReader
{
public:
    void add(const QByteArray &bytes) { m_pending += bytes; }
    // The next complete message, if one has come; none while a frame is
    // incomplete or once the bytes were found garbled.
    std::optional<SurveyMessage> next();
    // Whether a frame did not hold what a message holds.
    bool isGarbled() const { return m_garbled; }

private:
    QByteArray m_pending;
    bool m_garbled = false;
};

} // namespace cli
