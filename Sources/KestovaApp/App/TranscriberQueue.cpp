#include "App/TranscriberQueue.h"

#include "Transcription/Transcriber.h"

bool TranscriberQueue::isActive(const QString &stem) const
{
    return m_transcriber.isActive(stem);
}

bool TranscriberQueue::hasActiveJobs() const
{
    const QHash<QString, Transcriber::State> &states = m_transcriber.states();
    return std::any_of(states.cbegin(), states.cend(), [](const Transcriber::State &state) {
        return state.kind == Transcriber::State::Kind::Queued || state.kind == Transcriber::State::Kind::Running;
    });
}
