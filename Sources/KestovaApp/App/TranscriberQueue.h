#pragma once

#include "App/TranscriptionQueue.h"

class Transcriber;

// The transcription queue as the Model and the start-up order read it.
class TranscriberQueue final : public TranscriptionQueue
{
public:
    explicit TranscriberQueue(const Transcriber &transcriber) : m_transcriber(transcriber) {}

    bool isActive(const QString &stem) const override;
    // Any stem queued or running.
    bool hasActiveJobs() const override;

private:
    const Transcriber &m_transcriber;
};
