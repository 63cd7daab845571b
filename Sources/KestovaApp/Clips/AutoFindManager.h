#pragma once

#include "AutoFind.h"
#include "Clips/DiscoveryHost.h"
#include "Recording.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AIHealth;
class FastFindStatus;
class QTimer;
class Transcriber;

// Automatic discovery: every finished, transcribed recording of at least
// 180 s without shortlist or reels that ended after discovery was first
// started (or was adopted) is searched once through the host; a failure
// that is not an outage is tried once more after 1800 s; up to eight
// recommended clips of a search are then rendered, one at a time. Outcomes
// are kept per stem in the user defaults, progress and failures shown as
// the recordings' status lines. Re-evaluates on every store change, every
// 20 s and after each retry of the AI health monitor. Main thread.
class AutoFindManager : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultInterval{20000};
    static inline const QString recordsKey = QStringLiteral("autoFindRecords");
    static inline const QString sinceKey = QStringLiteral("autoFindSince");
    static inline const QString adoptedKey = QStringLiteral("autoFindAdopted");
    static inline const QString enabledKey = QStringLiteral("autoFindReels");

    struct Options
    {
        FastFindStatus *status = nullptr;       // required
        AIHealth *health = nullptr;             // required
        Transcriber *transcriber = nullptr;     // Transcriber::shared() when null
        std::function<UserDefaults()> defaults; // the content application's when empty
        std::function<QDateTime()> now;         // the clock when empty
        // A call is being recorded (the recordings folders) when empty.
        std::function<bool(const QDateTime &)> recordingInProgress;
        // Queues the image renders of the recording's posts (stem, audio only).
        std::function<void(const QString &, bool)> enqueuePostImages;
        std::chrono::milliseconds interval = defaultInterval;
    };

    explicit AutoFindManager(Options options, QObject *parent = nullptr);

    // On unless "autoFindReels" holds false; off while the preferences can't be read.
    static bool isEnabled(const UserDefaults &defaults);

    // Only the first call with a living host does anything: subscribes to
    // its store, starts the timer and evaluates once.
    void start(DiscoveryHost *host);
    // One discovery step.
    void evaluate();
    // Hands an older recording to automatic discovery, then evaluates.
    void adopt(const QString &stem);

    // The reels and posts ready of a recording whose automatic work is done.
    std::optional<int> readyCount(const Recording &recording) const;

    const std::optional<QString> &active() const { return m_active; }
    const AutoFind::Records &records() const { return m_records; }

Q_SIGNALS:
    void activeChanged();
    void recordsChanged();

private:
    UserDefaults defaults() const;
    QDateTime now() const;
    QDateTime since();
    std::optional<AutoFind::Record> recordOf(const QString &stem) const;
    AutoFind::Candidate candidate(const Recording &recording, const QString &workspace, const QSet<QString> &adopted,
                                  const QDateTime &now) const;
    bool busy() const;
    bool recordingInProgress(const QDateTime &now) const;
    void render(const QString &clip, const Recording &recording);
    void searchDone(const Recording &recording, const DiscoveryHost::SearchOutcome &outcome);
    void renderDone(const QString &clip, const Recording &recording, const AutoFind::Record &started,
                    const std::optional<QString> &failure);
    void save(const QString &stem, const AutoFind::Record &record);
    void setActive(const std::optional<QString> &stem);
    void notifyStore();
    int postCount(const QString &stem, bool withoutRejected) const;
    QString readyLine(const QString &stem, int reels) const;
    QString postsPart(const QString &stem) const;
    QString workspace() const;

    Options m_options;
    std::optional<QString> m_active;
    AutoFind::Records m_records;
    QPointer<DiscoveryHost> m_host;
    QTimer *m_timer = nullptr;
};
