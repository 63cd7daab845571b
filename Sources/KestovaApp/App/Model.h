#pragma once

#include "App/TranscriptionQueue.h"
#include "ChatRecord.h"
#include "Clips/DiscoveryHost.h"
#include "Recording.h"
#include "RunStatus.h"
#include "State/ChatStore.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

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

    // Automatic discovery's search and render. Until the Model runs
    // searches and renders itself, both answer that the recording is busy,
    // so discovery tries again later without counting an attempt.
    void autoFindReels(const Recording &recording, SearchDone done) override;
    void autoRender(const QString &clipID, const Recording &recording, RenderDone done) override;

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

private:
    void append(const QString &stem, bool user, const QString &text, const std::optional<QString> &note = {});
    void recover(const QString &stem);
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
};
