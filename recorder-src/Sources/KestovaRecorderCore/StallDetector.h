#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <optional>

// Tells the capture watchdog when a running recording has stopped making
// progress: neither the recorded duration nor the file size has grown for
// `stallAfter` seconds. Both high-water marks only ever grow, so a reading
// that drops (a size that cannot be read counts as 0) is never progress.
class StallDetector
{
public:
    StallDetector(const QDateTime &startedAt, double stallAfter);

    // One watchdog tick; true when the recording counts as stalled.
    bool observe(double recordedSeconds, std::optional<qint64> fileSize, const QDateTime &at);

    double stallAfter() const { return m_stallAfter; }
    const QDateTime &lastProgressAt() const { return m_lastProgressAt; }
    double lastDuration() const { return m_lastDuration; }
    qint64 lastFileSize() const { return m_lastFileSize; }

    friend bool operator==(const StallDetector &, const StallDetector &) = default;

private:
    double m_stallAfter;
    QDateTime m_lastProgressAt;
    double m_lastDuration = 0;
    qint64 m_lastFileSize = 0;
};
