#include "Transcription/AutoTranscribeManager.h"

#include "Library/RecordingStore.h"
#include "Net/AccountCredential.h"
#include "State/Workspace.h"
#include "Transcription/Transcriber.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

AutoTranscribeManager::AutoTranscribeManager(QObject *parent) : AutoTranscribeManager(Options{}, parent) {}

AutoTranscribeManager::AutoTranscribeManager(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
}

AutoTranscribeManager &AutoTranscribeManager::shared()
{
    // Until set-up has installed the Python environment every attempt would
    // fail on a missing interpreter, so the application's manager waits.
    static AutoTranscribeManager *const instance = [] {
        Options options;
        options.isReady = &Workspace::isReady;
        return new AutoTranscribeManager(std::move(options));
    }();
    return *instance;
}

Transcriber &AutoTranscribeManager::transcriber() const
{
    return m_options.transcriber ? *m_options.transcriber : Transcriber::shared();
}

bool AutoTranscribeManager::isEnabled(const UserDefaults &defaults)
{
    return defaults.isOnUnlessTurnedOff(enabledKey);
}

void AutoTranscribeManager::start(RecordingStore *store)
{
    if (m_started || !store)
        return;
    m_started = true;
    const QPointer<RecordingStore> watched(store);
    // Queued: the evaluation runs on the list the store has just put in place.
    connect(store, &RecordingStore::recordingsChanged, this, [this, watched] {
        QTimer::singleShot(0, this, [this, watched] {
            if (watched)
                evaluate(watched);
        });
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(m_options.interval);
    connect(m_timer, &QTimer::timeout, this, [this, watched] {
        if (watched)
            evaluate(watched);
    });
    m_timer->start();
    evaluate(store);
}

void AutoTranscribeManager::evaluate(RecordingStore *store)
{
    if (!store)
        return;
    const UserDefaults defaults = m_options.defaults ? m_options.defaults() : AccountCredential::contentDefaults();
    if (!isEnabled(defaults))
        return;
    // Before set-up has installed the pipeline every attempt would fail on
    // a missing interpreter and use up the recording's automatic tries.
    if (m_options.isReady && !m_options.isReady())
        return;

    const QString workspace = store->workspace();
    QList<Recording> kept;
    for (const Recording &recording : store->recordings()) {
        if (recording.status.callUnderWay() || recording.videoMissing)
            continue;
        // A file that can't be read would only fail; one still being looked
        // at may turn out so.
        if (recording.unreadable != Recording::Unreadable::None || store->isProbing(recording.stem))
            continue;
        if (!recording.endedAt())
            continue;
        if (needsTranscript(recording, workspace))
            kept.append(recording);
    }
    const auto started = [](const Recording &recording) { return recording.sidecar->startedAt.value_or(QDateTime()); };
    std::stable_sort(kept.begin(), kept.end(), [&](const Recording &a, const Recording &b) {
        const QDateTime left = started(a);
        const QDateTime right = started(b);
        if (!left.isValid() || !right.isValid())
            return left.isValid() && !right.isValid();
        return left > right;
    });
    for (const Recording &recording : kept)
        enqueue(recording, workspace);
}

bool AutoTranscribeManager::needsTranscript(const Recording &recording, const QString &workspace) const
{
    const QString &stem = recording.stem;
    return !m_queuedStems.contains(stem) && !transcriber().isActive(stem) && m_attempts.value(stem) < maxAutoAttempts &&
           Recording::isSafeStem(stem) &&
           !QFileInfo::exists(workspace + QStringLiteral("/jobs/") + stem + QStringLiteral("/words_all.json"));
}

void AutoTranscribeManager::enqueue(const Recording &recording, const QString &workspace)
{
    const QString stem = recording.stem;
    m_queuedStems.insert(stem);
    ++m_attempts[stem];
    const QPointer<AutoTranscribeManager> self(this);
    transcriber().transcribe(recording, workspace, [self, stem] {
        if (self)
            self->m_queuedStems.remove(stem);
    });
}
