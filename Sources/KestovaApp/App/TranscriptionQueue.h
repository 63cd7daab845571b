#pragma once

#include <QString>

// What the Model and the start-up order read of the transcription queue:
// whether a recording's transcription is queued or running, and whether any
// job is. The queue itself lives in Transcription/.
class TranscriptionQueue
{
public:
    virtual ~TranscriptionQueue() = default;
    virtual bool isActive(const QString &stem) const = 0;
    virtual bool hasActiveJobs() const = 0;
};
