#pragma once

#include "AIError.h"
#include "App/TranscriptionQueue.h"
#include "ChatRecord.h"
#include "Clips/DiscoveryHost.h"
#include "Recording.h"
#include "RenderSpec.h"
#include "RunStatus.h"
#include "State/ChatStore.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AIHealth;
class FastFindStatus;
class ModelWork;
class RecordingStore;
class WorkspaceSetupRunner;

// The one observable object through which every step of a recording passes:
// the recordings store, the selected recording, every recording's chat and
// run status, and the busy flag of a publish-queue run. Main thread only.
// Per-recording maps are keyed by the stem, the media file's name without
// its last extension. It is automatic discovery's host.
class Model : public DiscoveryHost
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's one Model")
    Q_PROPERTY(QString selected READ selectedUrl WRITE setSelectedUrl NOTIFY selectedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    using Clock = std::function<QDateTime()>;

    static QString recoveryNote();

    // Loads every saved chat; a chat left with a search in flight gets the
    // closing note, loses its mark and is saved. Nothing is scanned yet.
    Model(RecordingStore &store, ChatStore chatStore, const TranscriptionQueue &transcription,
          WorkspaceSetupRunner &setup, Clock clock, QObject *parent = nullptr);

    RecordingStore *store() const override { return &m_store; }

    std::optional<QString> selected() const { return m_selected; }
    void setSelected(const std::optional<QString> &url);
    // The same for views: empty when nothing is selected.
    QString selectedUrl() const { return m_selected.value_or(QString()); }
    void setSelectedUrl(const QString &url);
    std::optional<Recording> selectedRecording() const;

    const QHash<QString, ChatRecord> &chats() const { return m_chats; }
    const QHash<QString, RunStatus> &runs() const { return m_runs; }
    // No chat file was skipped at start as unreadable.
    bool allChatsRead() const { return m_allChatsRead; }
    bool busy() const override { return m_busy; }
    bool runsEmpty() const override { return m_runs.isEmpty(); }

    // Automatic discovery's search and render (ModelRequests.cpp). A busy
    // recording, or a Model without its work, is refused with
    // `FastFind::busyMessage`, so discovery tries again later without
    // counting an attempt.
    void autoFindReels(const Recording &recording, SearchDone done) override;
    void autoRender(const QString &clipID, const Recording &recording, RenderDone done) override;

    // ---- Requests: searches, renders and publish-queue runs (ModelRequests.cpp) ----
    // Connects the work the requests hand off and the status line and AI
    // health they report to; until then the requests do nothing.
    void setWork(ModelWork *work, FastFindStatus *status, AIHealth *health);
    // A chat message for the recording at `url`: a search command, a free
    // request for reels, or text answered with the fixed reply.
    Q_INVOKABLE void send(const QString &text, const QString &url);
    static bool asksForReels(const QString &text);
    // "Discover content" on the selected recording: transcribes first when
    // it has no transcript, then searches.
    Q_INVOKABLE void findReels();
    // The wizard's last step: the newest recording is searched once.
    Q_INVOKABLE void makeReelsFromLatest();
    // Ticked clips go to the render queue as one batch (ids in normal form,
    // ids that can name no reel dropped). Both answer the ids the queue
    // added or already held pending.
    Q_INVOKABLE QStringList renderApproved(const QStringList &ids, const QString &url);
    Q_INVOKABLE QStringList rerender(const QStringList &ids, const QString &url);
    // One publish-queue run; its lines (or the sentence that nothing was
    // queued) go into the chat of `url`, else of the recording selected when
    // the run ends, else nowhere. `done` after that, with those lines.
    void runPublishQueue(const std::optional<QString> &url, std::function<void(const QStringList &report)> done = {});
    // "Publish queued": one run at a time, reporting to the recording
    // selected at the click, and to the window by `publishReported`.
    Q_INVOKABLE void publishQueuedNow();
    // The AI failure of the recording's last search, while the chat's last
    // word on the recording is that failure's note (which keeps it, also
    // across restarts).
    std::optional<AIError> searchFailure(const QString &url) const;
    // That search sent again, as the user sent it.
    void retrySearch(const QString &url);
    // ---- end of requests ----

    static QString stem(const QString &url);

    // Rescans the recordings folder off the main thread, then reconciles the
    // selection; `done` follows on the main thread.
    void refresh(std::function<void()> done = {});
    // Keeps `selected` on a listed recording, else the newest, else none.
    void reconcileSelection();

    bool isRunning(const QString &url) const;
    std::optional<QString> blockReason(const QString &url) const;
    std::optional<QString> lastReply(const QString &url) const;
    std::optional<QString> lastWarning(const QString &url) const;

    // Refresh, the workspace set-up (joining one in progress; its lines and
    // failure are not shown), refresh again; `done` after the second refresh.
    void backgroundSetUp(std::function<void()> done = {});

Q_SIGNALS:
    void selectedChanged();
    void chatChanged(const QString &stem);
    void runChanged(const QString &stem);
    void busyChanged();
    // A "Publish queued" run is over: what it wrote into the chat, for the
    // window to show, as the chat is not on screen.
    void publishReported(const QStringList &report);

private:
    void append(const QString &stem, bool user, const QString &text, const std::optional<AIError> &failure = {});
    void recover(const QString &stem);

    // Requests (ModelRequests.cpp).
    void startFastFind(const QString &text, const QString &stem, const QString &url,
                       const std::optional<QString> &instruction);
    void setRun(const QString &stem, const std::optional<RunStatus> &run);
    void setInFlight(const QString &stem, bool inFlight);
    FastFind::StageCallback stageCallback(const QString &stem);
    QStringList enqueue(const QStringList &ids, const QString &url, RenderSpec::Kind kind);
    const ChatRecord *chat(const QString &stem) const;

    RecordingStore &m_store;
    const ChatStore m_chatStore;
    const TranscriptionQueue &m_transcription;
    WorkspaceSetupRunner &m_setup;
    const Clock m_clock;

    std::optional<QString> m_selected;
    QHash<QString, ChatRecord> m_chats;
    bool m_allChatsRead = true;
    QHash<QString, RunStatus> m_runs;
    bool m_busy = false;

    // Requests (ModelRequests.cpp).
    ModelWork *m_work = nullptr;
    FastFindStatus *m_findStatus = nullptr;
    AIHealth *m_health = nullptr;
};
