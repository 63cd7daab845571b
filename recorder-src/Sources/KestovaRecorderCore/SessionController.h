#pragma once

#include "DateProvider.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// What one detection poll found.
class DetectorState
{
public:
    enum class Kind {
        // There is no room.
        noRoomTab,
        // The room is there but no call is under way in it.
        lobby,
        // A call is under way in the room.
        inCall,
    };

    static DetectorState noRoomTab() { return DetectorState(Kind::noRoomTab, QString()); }
    static DetectorState lobby(const QString &roomCode) { return DetectorState(Kind::lobby, roomCode); }
    static DetectorState inCall(const QString &roomCode) { return DetectorState(Kind::inCall, roomCode); }

    Kind kind() const { return m_kind; }
    // Empty for noRoomTab.
    const QString &roomCode() const { return m_roomCode; }

    friend bool operator==(const DetectorState &, const DetectorState &) = default;

private:
    DetectorState(Kind kind, QString roomCode) : m_kind(kind), m_roomCode(std::move(roomCode)) {}

    Kind m_kind;
    QString m_roomCode;
};

// The recording session's state.
class SessionState
{
public:
    enum class Kind {
        // Nothing known, nothing recorded.
        idle,
        // A room is known and nothing is being recorded.
        armed,
        // The room's call is being recorded.
        recording,
    };

    static SessionState idle() { return SessionState(Kind::idle, QString()); }
    static SessionState armed(const QString &roomCode) { return SessionState(Kind::armed, roomCode); }
    static SessionState recording(const QString &roomCode) { return SessionState(Kind::recording, roomCode); }

    Kind kind() const { return m_kind; }
    bool isRecording() const { return m_kind == Kind::recording; }
    // The room of `armed` and `recording`.
    std::optional<QString> roomCode() const;

    friend bool operator==(const SessionState &, const SessionState &) = default;

private:
    SessionState(Kind kind, QString roomCode) : m_kind(kind), m_roomCode(std::move(roomCode)) {}

    Kind m_kind;
    QString m_roomCode;
};

enum class RecordingEnd { keep, discard };

// Carries out what the session controller decides. Its operations only
// queue the work and return at once.
class SessionDelegate
{
public:
    virtual ~SessionDelegate() = default;
    virtual void startRecording(const QString &roomCode) = 0;
    virtual void stopRecording(RecordingEnd end) = 0;
};

// Whether a room whose recording failed may be recorded again at once.
enum class AfterFailure { retry, muteRoom };

// Turns the call state found after every detection pass into the start and
// the stop of recordings. Tolerates `missedPollsBeforeStop - 1` contrary
// polls before it stops, and mutes a room after a manual stop or a failure
// so that the same call is not recorded again by itself. Main thread only.
class SessionController
{
public:
    SessionController(std::shared_ptr<const DateProvider> dateProvider, qint64 missedPollsBeforeStop);

    const SessionState &state() const { return m_state; }
    const std::optional<QString> &mutedRoomCode() const { return m_mutedRoomCode; }
    // When the current recording began; absent when none runs.
    const std::optional<QDateTime> &recordingStartedAt() const { return m_recordingStartedAt; }

    // Held weakly: the controller neither keeps the delegate alive nor calls
    // it once it is gone.
    template <typename Delegate> void setDelegate(Delegate *delegate)
    {
        static_assert(std::is_base_of_v<QObject, Delegate> && std::is_base_of_v<SessionDelegate, Delegate>);
        m_delegateObject = delegate;
        m_delegate = delegate;
    }
    SessionDelegate *delegate() const { return m_delegateObject ? m_delegate : nullptr; }

    // Called with every new state, after the delegate call that caused it.
    std::function<void(const SessionState &)> onStateChange;

    void handle(const DetectorState &found);
    // The user's stop; the running call is muted.
    void stopAndKeep();
    void stopAndDiscard();
    // The recording has already ended by a failure; the delegate is not
    // called.
    void recordingDidFail(AfterFailure next);

private:
    void beginRecording(const QString &roomCode);
    void roomPresentWithoutCall(const QString &roomCode);
    void roomAbsent();
    void manualStop(RecordingEnd end);
    // Counts one contrary poll; true (and the count reset) when it reaches
    // the limit.
    bool missedPollReachesLimit();
    void setState(const SessionState &state);

    std::shared_ptr<const DateProvider> m_dateProvider;
    qint64 m_missedPollsBeforeStop;
    qint64 m_missedPolls = 0;
    SessionState m_state = SessionState::idle();
    std::optional<QString> m_mutedRoomCode;
    std::optional<QDateTime> m_recordingStartedAt;
    QPointer<QObject> m_delegateObject;
    SessionDelegate *m_delegate = nullptr;
};
