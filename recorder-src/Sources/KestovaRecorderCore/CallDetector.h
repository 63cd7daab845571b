#pragma once

#include "CallSource.h"
#include "MicUser.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The detector's settings; the recorder builds one before every pass from
// its preferences.
struct CallDetectorConfig
{
    // Seconds a confirmed candidate must be present before it may start.
    double startAfter = 5;
    // Seconds without any candidate that end an automatic recording, an open
    // question or a suppression.
    double stopAfter = 20;
    // Start delay of unconfirmed candidates.
    double unconfirmedStartAfter = 20;
    // Family ids whose processes never count; "other" stands for every
    // process outside the catalogue.
    QSet<QString> disabledFamilies{QStringLiteral("other")};
    bool askBeforeRecording = false;

    friend bool operator==(const CallDetectorConfig &, const CallDetectorConfig &) = default;
};

// What a detection pass asks its owner to do.
struct CallDetectorEvent
{
    enum class Kind { start, ask, stop };

    Kind kind = Kind::start;
    // The call's source; absent for `stop`.
    std::optional<CallSource> source;
    QString label;

    friend bool operator==(const CallDetectorEvent &, const CallDetectorEvent &) = default;

    // A recording of this call begins.
    static CallDetectorEvent start(const CallSource &source, const QString &label);
    // The user is to be asked whether to record this call.
    static CallDetectorEvent ask(const CallSource &source, const QString &label);
    // The recording with this label ends.
    static CallDetectorEvent stop(const QString &label);
};

// The user's answer to "Record this call?".
enum class AskAnswer { record, skip };

// Decides from successive snapshots of the microphone's users whether a call
// is under way, and when a recording is to be offered, started and stopped.
// A label ("zoom#1", "manual#2") names one call from its ask or start to its
// stop; automatic and manual labels share one counter. Main thread only;
// time is always an argument.
class CallDetector
{
public:
    struct Phase
    {
        enum class Kind {
            idle,
            // The user has been asked whether to record this call.
            asking,
            // A recording of this call is wanted.
            recording,
            // The user declined or stopped the current call's recording;
            // nothing starts until the call is over.
            suppressed,
        };

        Kind kind = Kind::idle;
        // Present while asking or recording.
        std::optional<CallSource> source;
        QString label;
        // Recording started by the user from the menu; it never ends by
        // itself.
        bool manual = false;

        friend bool operator==(const Phase &, const Phase &) = default;

        static Phase idle();
        static Phase asking(const CallSource &source, const QString &label);
        static Phase recording(const CallSource &source, const QString &label, bool manual);
        static Phase suppressed();
    };

    // One microphone user that may be a call.
    struct Candidate
    {
        // Identity for timing: the family id, or "other:" and a name; all
        // processes of a family are timed together.
        QString key;
        CallSource source;
        // A call application, or a browser showing a call site.
        bool confirmed = false;
        // Lower is preferred.
        int rank = 0;

        friend bool operator==(const Candidate &, const Candidate &) = default;
    };

    explicit CallDetector(CallDetectorConfig config = {});

    const CallDetectorConfig &config() const { return m_config; }
    void setConfig(const CallDetectorConfig &config) { m_config = config; }
    const Phase &phase() const { return m_phase; }

    // The label while recording (manual or not).
    std::optional<QString> activeLabel() const;
    std::optional<CallSource> activeSource() const;

    std::optional<Candidate> classify(const MicUser &user) const;

    // One pass; at most one event.
    QList<CallDetectorEvent> update(const QList<MicUser> &snapshot, const QDateTime &now);
    // A pass over the last snapshot.
    QList<CallDetectorEvent> tick(const QDateTime &now);

    // Records at once the best candidate of the last snapshot, or a manual
    // source; nothing while already recording. Timing plays no part.
    std::optional<CallDetectorEvent> manualStart();
    // Ends the current recording; while the call goes on it stays
    // suppressed until `stopAfter` seconds without any candidate.
    std::optional<CallDetectorEvent> manualStop(const QDateTime &now);
    // The user's answer to the question under `label`; answers to older
    // questions are dropped.
    std::optional<CallDetectorEvent> answer(const QString &label, AskAnswer reply);

private:
    QList<Candidate> candidates(const QList<MicUser> &snapshot) const;
    QString nextLabel(const QString &prefix);

    CallDetectorConfig m_config;
    Phase m_phase;
    // For each present key, the first pass of its current unbroken presence.
    QHash<QString, QDateTime> m_firstSeen;
    // The last pass with candidates, or the first without after some.
    std::optional<QDateTime> m_lastCallSeen;
    QList<MicUser> m_lastSnapshot;
    bool m_hadCandidates = false;
    qint64 m_counter = 0;
};
