#pragma once

#include "App/TranscriptionQueue.h"

#include <QSet>

// The stems whose transcription a test says is queued or running.
class FakeTranscriptionQueue final : public TranscriptionQueue
{
public:
    QSet<QString> active;

    bool isActive(const QString &stem) const override { return active.contains(stem); }
    bool hasActiveJobs() const override { return !active.isEmpty(); }
};
