#include "SessionController.h"

std::optional<QString> SessionState::roomCode() const
{
    if (m_kind == Kind::idle)
        return std::nullopt;
    return m_roomCode;
}

SessionController::SessionController(std::shared_ptr<const DateProvider> dateProvider, qint64 missedPollsBeforeStop)
    : m_dateProvider(std::move(dateProvider)), m_missedPollsBeforeStop(missedPollsBeforeStop)
{
}

void SessionController::handle(const DetectorState &found)
{
    switch (found.kind()) {
    case DetectorState::Kind::lobby:
        roomPresentWithoutCall(found.roomCode());
        return;
    case DetectorState::Kind::inCall:
        // A muted room's call counts as no call.
        if (found.roomCode() == m_mutedRoomCode) {
            roomPresentWithoutCall(found.roomCode());
            return;
        }
        m_missedPolls = 0;
        if (m_state == SessionState::recording(found.roomCode()))
            return;
        if (m_state.isRecording()) {
            if (SessionDelegate *target = delegate())
                target->stopRecording(RecordingEnd::keep);
        }
        beginRecording(found.roomCode());
        return;
    case DetectorState::Kind::noRoomTab:
        roomAbsent();
        return;
    }
}

void SessionController::beginRecording(const QString &roomCode)
{
    if (SessionDelegate *target = delegate())
        target->startRecording(roomCode);
    m_recordingStartedAt = m_dateProvider->now();
    setState(SessionState::recording(roomCode));
}

void SessionController::roomPresentWithoutCall(const QString &roomCode)
{
    if (!m_state.isRecording()) {
        m_missedPolls = 0;
        setState(SessionState::armed(roomCode));
        return;
    }
    if (!missedPollReachesLimit())
        return;
    if (SessionDelegate *target = delegate())
        target->stopRecording(RecordingEnd::keep);
    m_recordingStartedAt.reset();
    setState(SessionState::armed(roomCode));
}

void SessionController::roomAbsent()
{
    switch (m_state.kind()) {
    case SessionState::Kind::idle:
        m_missedPolls = 0;
        m_mutedRoomCode.reset();
        return;
    case SessionState::Kind::armed:
        if (!missedPollReachesLimit())
            return;
        m_mutedRoomCode.reset();
        setState(SessionState::idle());
        return;
    case SessionState::Kind::recording:
        if (!missedPollReachesLimit())
            return;
        if (SessionDelegate *target = delegate())
            target->stopRecording(RecordingEnd::keep);
        m_recordingStartedAt.reset();
        // The room then needs another run of absent polls to become idle.
        setState(SessionState::armed(*m_state.roomCode()));
        return;
    }
}

void SessionController::stopAndKeep()
{
    manualStop(RecordingEnd::keep);
}

void SessionController::stopAndDiscard()
{
    manualStop(RecordingEnd::discard);
}

void SessionController::manualStop(RecordingEnd end)
{
    if (!m_state.isRecording())
        return;
    if (SessionDelegate *target = delegate())
        target->stopRecording(end);
    const QString room = *m_state.roomCode();
    m_recordingStartedAt.reset();
    m_missedPolls = 0;
    m_mutedRoomCode = room;
    setState(SessionState::armed(room));
}

void SessionController::recordingDidFail(AfterFailure next)
{
    if (!m_state.isRecording())
        return;
    const QString room = *m_state.roomCode();
    m_recordingStartedAt.reset();
    m_missedPolls = 0;
    if (next == AfterFailure::muteRoom)
        m_mutedRoomCode = room;
    setState(SessionState::armed(room));
}

bool SessionController::missedPollReachesLimit()
{
    ++m_missedPolls;
    if (m_missedPolls < m_missedPollsBeforeStop)
        return false;
    m_missedPolls = 0;
    return true;
}

void SessionController::setState(const SessionState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (onStateChange)
        onStateChange(m_state);
}
