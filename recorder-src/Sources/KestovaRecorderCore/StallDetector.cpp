#include "StallDetector.h"

#include <algorithm>
#include <cmath>

StallDetector::StallDetector(const QDateTime &startedAt, double stallAfter)
    : m_stallAfter(stallAfter), m_lastProgressAt(startedAt)
{
}

bool StallDetector::observe(double recordedSeconds, std::optional<qint64> fileSize, const QDateTime &at)
{
    const double duration = std::isfinite(recordedSeconds) ? recordedSeconds : 0.0;
    const qint64 size = fileSize.value_or(0);
    if (duration > m_lastDuration || size > m_lastFileSize) {
        m_lastDuration = std::max(m_lastDuration, duration);
        m_lastFileSize = std::max(m_lastFileSize, size);
        m_lastProgressAt = at;
        return false;
    }
    const double secondsWithoutProgress = static_cast<double>(m_lastProgressAt.msecsTo(at)) / 1000.0;
    return secondsWithoutProgress >= m_stallAfter;
}
