#pragma once

#include "Library/ProbeCache.h"
#include "Library/RecordingTrash.h"
#include "Library/VideoMetadata.h"
#include "RecorderActivity.h"
#include "Recording.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QTimer;

// The one main-thread list of the recordings folder: one `Recording` per
// stem, newest first, and a thumbnail per stem. Rebuilt off the main thread
// on every folder event, every 5 seconds and on request; each recording's
// probe is filled in afterwards, from the probes kept across runs
// (probes.json in the state folder) or in the background. A thumbnail is
// made when it is first asked for (the rows in view), and only the most
// recently asked ones stay in memory. Apart from creating the folder it
// writes nothing there but through `trash`.
class RecordingStore : public QObject
{
    Q_OBJECT

public:
    // The error of trashing or offloading a recording; `message` is what the user sees.
    using TrashError = RecordingTrash::Error;

    static constexpr std::chrono::milliseconds rescanInterval{5000};
    // A file changed more recently than this is not called unreadable: a
    // capture (a fragment every 5 s) or a copy may still be writing it.
    static constexpr std::chrono::milliseconds settleTime{15000};
    static constexpr int thumbnailMaxWidth = 640;
    // Decoded thumbnails kept in memory: a few windows' worth of rows.
    static constexpr int thumbnailsKept = 48;

    // What one scan runs off the main thread: `scan` itself, or a stand-in
    // of a test that needs to control when scans finish.
    using Scanner =
        std::function<QList<Recording>(const QString &recordingsDir, const QString &workspace, const QString &stateDir,
                                       const QDateTime &now, const RecorderActivity &recorder)>;

    // The time now; QDateTime::currentDateTime when empty.
    using Clock = std::function<QDateTime()>;

    // `stateDir` holds offloaded.json and stills/; nothing is read yet.
    RecordingStore(const QString &recordingsDir, const QString &workspace, const QString &thumbsDir,
                   const QString &stateDir, QObject *parent = nullptr, Scanner scanner = &RecordingStore::scan,
                   Clock clock = {});
    ~RecordingStore() override;

    const QList<Recording> &recordings() const { return m_recordings; }
    // The thumbnails in memory now: those asked for lately.
    const QHash<QString, QImage> &thumbnails() const { return m_thumbnails; }
    // The stem's thumbnail; while it is still being made an empty image,
    // and `thumbnailsChanged` later, once it is there. Main thread.
    QImage thumbnail(const QString &stem);
    QString recordingsDir() const { return m_recordingsDir; }
    QString workspace() const { return m_workspace; }
    QString thumbsDir() const { return m_thumbsDir; }
    // A probe of the stem's media is under way, or its file looked
    // unreadable while it was still changing and is looked at again once it
    // stands still: its facts are still coming.
    bool isProbing(const QString &stem) const { return m_probing.contains(stem) || m_settling.contains(stem); }

    // Creates the folder, watches it, starts the 5-second rescan and one
    // refresh. Only the first call does anything.
    void startWatching();

    // What the recorder last said it writes; scans read it from now on, and
    // a change starts one at once: a part it no longer writes is finished,
    // and one it paused is shown so, without waiting for the rescan.
    // Unknown until the first word.
    void setRecorderActivity(const RecorderActivity &activity);
    const RecorderActivity &recorderActivity() const { return m_recorderActivity; }

    // Scans the folder off the main thread and applies the result. Scans may
    // overlap; a result is applied only when it is newer than the one in
    // place (or than the store's own last change, a move to the Trash), so an
    // older scan cannot bring back what a later change removed, while a
    // finished scan is shown without waiting for the ones started after it.
    // `applied` runs on the main thread once a result at least as new as this
    // request's is in place.
    void refresh(std::function<void()> applied = {});

    // The folder as it is now, sorted, each status decided with the
    // recorder's word (Recording::statusOf): reads files only, any thread.
    static QList<Recording> scan(const QString &recordingsDir, const QString &workspace, const QString &stateDir,
                                 const QDateTime &now, const RecorderActivity &recorder = {});

    // Moves the recording's files to the Trash (see RecordingTrash); on
    // success drops it from `recordings` and its thumbnail at once, then
    // starts a refresh. Main thread.
    std::optional<TrashError> trash(const Recording &recording, RecordingTrash::Scope scope);

Q_SIGNALS:
    void recordingsChanged();
    void thumbnailsChanged();

private:
    void finishScan(quint64 generation, QList<Recording> scanned);
    void apply(QList<Recording> scanned);
    // What one probe found, with the file's stamp before and after it.
    struct Probed
    {
        std::optional<ProbeCache::Stamp> stamp;
        VideoMetadata::Examination examination;
        std::optional<ProbeCache::Stamp> after;
    };
    void startProbe(const Recording &recording);
    void finishProbe(const QString &stem, qint64 fileSize, const Probed &probed);
    void lookAgainAtSettled();
    QDateTime now() const;
    void publishProbes();
    ProbeCache &probeCache();
    void saveProbeCache();
    void startThumbnail(const Recording &recording);
    void finishThumbnail(const QString &stem, const QImage &image, quint64 folderChange);

    const QString m_recordingsDir;
    const QString m_workspace;
    const QString m_thumbsDir;
    const QString m_stateDir;
    const Scanner m_scanner;
    const Clock m_clock;

    QList<Recording> m_recordings;
    RecorderActivity m_recorderActivity;
    QHash<QString, QImage> m_thumbnails;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_pollTimer = nullptr;
    QString m_signature;
    QSet<QString> m_probing;
    QSet<QString> m_settling; // looked unreadable while still changing
    bool m_probesToPublish = false;
    QSet<QString> m_thumbing;
    QSet<QString> m_thumbnailFailed;        // until the folder changes
    quint64 m_folderChanges = 0;            // how often it has: a still missing before a change may be there now
    QStringList m_thumbnailUse;             // stems asked for, the latest last
    std::optional<ProbeCache> m_probeCache; // read at the first scan applied
    bool m_probeCacheChanged = false;
    quint64 m_scanGeneration = 0;    // of the newest scan started
    quint64 m_appliedGeneration = 0; // the newest scan the list reflects
    // Callers of `refresh`, each with the scan its answer waits for, in
    // the order of their scans.
    std::vector<std::pair<quint64, std::function<void()>>> m_waitingForScan;

    // Last, so that they are drained first when the store goes away.
    QThreadPool m_scanPool;
    QThreadPool m_mediaPool;
    QThreadPool m_writePool; // one thread: the cache's writes land in order
};
