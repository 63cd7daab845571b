#include "Library/RecordingStore.h"

#include "Library/OffloadStore.h"
#include "Library/RecordingImporter.h"
#include "Library/VideoMetadata.h"
#include "LocalPath.h"
#include "PictureKey.h"
#include "PrivateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcStore, "kestova.recordings")

bool isMediaSuffix(const QString &lowerSuffix)
{
    return lowerSuffix == u"mp4" || lowerSuffix == u"mov" || lowerSuffix == u"m4a" || lowerSuffix == u"mp3" ||
           lowerSuffix == u"wav";
}

QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// A file name's parts as QFileInfo splits them, without asking the file
// system: the name up to its last ".", and what follows it.
struct NameParts
{
    QString stem;
    QString suffix; // lower-cased
};
NameParts partsOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {name, {}};
    return {name.left(dot), name.mid(dot + 1).toLower()};
}

// The sidecar at `path`. One larger than a sidecar can be is not read (see
// Recording::Sidecar::maxBytes) and is left where it is; that is logged
// once per file and size, not at every rescan.
std::optional<Recording::Sidecar> readSidecar(const QString &path)
{
    const std::optional<KVSupport::LocalPath::Status> status = KVSupport::LocalPath::status(path);
    if (!status)
        return std::nullopt;
    if (status->sizeBytes > Recording::Sidecar::maxBytes) {
        static QMutex lock;
        static QSet<QString> told;
        const QString key = path + u'|' + QString::number(status->sizeBytes);
        const QMutexLocker locked(&lock);
        if (!told.contains(key)) {
            told.insert(key);
            qCWarning(lcStore).noquote() << QStringLiteral("not reading the sidecar %1: %2 bytes, more than a sidecar "
                                                           "holds; its recording is listed without it")
                                                .arg(KVSupport::LocalPath::shown(path))
                                                .arg(status->sizeBytes);
        }
        return std::nullopt;
    }
    return Recording::Sidecar::load(path);
}

// Runs `work` on the main thread unless the store has gone meanwhile.
template <typename Work> void onMainThread(const QPointer<RecordingStore> &store, Work work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [store, work = std::move(work)]() mutable {
            if (store)
                work(*store);
        },
        Qt::QueuedConnection);
}

// One line per entry of the facts whose change is worth publishing.
QString signatureOf(const QList<Recording> &recordings)
{
    QStringList lines;
    lines.reserve(recordings.size());
    for (const Recording &recording : recordings) {
        const qint64 ended =
            recording.sidecar && recording.sidecar->endedAt ? recording.sidecar->endedAt->toMSecsSinceEpoch() : 0;
        // The file matters too: when one of two media files of a stem goes,
        // the other (as large as a copy) takes its place.
        // And its modification time: a file rewritten at the same size
        // (one that could not be read among them) is looked at again.
        lines.append(QStringLiteral("%1|%2|%3@%9|%4:%5|%6|%7|%8")
                         .arg(recording.stem, recording.url)
                         .arg(recording.fileSize)
                         .arg(int(recording.status.kind))
                         .arg(recording.status.reelCount)
                         .arg(recording.videoMissing ? QStringLiteral("true") : QStringLiteral("false"))
                         .arg(recording.offload ? QStringLiteral("offloaded") : QString())
                         .arg(ended)
                         .arg(recording.modifiedMs));
    }
    return lines.join(u'\n');
}

QImage loadImage(const QString &path)
{
    return QFileInfo::exists(path) ? QImage(path) : QImage();
}

QString probeCachePath(const QString &stateDir)
{
    return stateDir + QStringLiteral("/probes.json");
}

} // namespace

RecordingStore::RecordingStore(const QString &recordingsDir, const QString &workspace, const QString &thumbsDir,
                               const QString &stateDir, QObject *parent, Scanner scanner, Clock clock)
    : QObject(parent), m_recordingsDir(recordingsDir), m_workspace(workspace), m_thumbsDir(thumbsDir),
      m_stateDir(stateDir), m_scanner(std::move(scanner)), m_clock(std::move(clock))
{
    // Probes and stills decode video; keep them from taking every core.
    m_mediaPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    m_writePool.setMaxThreadCount(1);
}

RecordingStore::~RecordingStore()
{
    m_mediaPool.clear();
    m_scanPool.clear();
}

QDateTime RecordingStore::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void RecordingStore::startWatching()
{
    if (m_watcher)
        return;
    QDir().mkpath(m_recordingsDir);
    // What an import killed on the way left: the one other thing the store
    // removes from the folder.
    m_scanPool.start([folder = m_recordingsDir] {
        for (const QString &name : RecordingImporter::removeLeftovers(folder, QDateTime::currentDateTime()))
            qCInfo(lcStore).noquote() << "removed the leftover of an import:" << name;
    });
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(m_recordingsDir); // without a watch the rescan still runs
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { refresh(); });

    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(rescanInterval);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { refresh(); });
    m_pollTimer->start();

    refresh();
}

void RecordingStore::setRecorderActivity(const RecorderActivity &activity)
{
    // Only what it says counts: the same word heard again changes nothing.
    RecorderActivity said = activity;
    said.heardAt = m_recorderActivity.heardAt;
    const bool changed = said != m_recorderActivity;
    m_recorderActivity = activity;
    if (changed)
        refresh();
}

void RecordingStore::refresh(std::function<void()> applied)
{
    const quint64 generation = ++m_scanGeneration;
    if (applied)
        m_waitingForScan.emplace_back(generation, std::move(applied));
    const QPointer<RecordingStore> self(this);
    m_scanPool.start([self, generation, scanner = m_scanner, recordingsDir = m_recordingsDir, workspace = m_workspace,
                      stateDir = m_stateDir, now = now(), recorder = m_recorderActivity] {
        QList<Recording> scanned = scanner(recordingsDir, workspace, stateDir, now, recorder);
        onMainThread(self, [generation, scanned = std::move(scanned)](RecordingStore &store) mutable {
            store.finishScan(generation, std::move(scanned));
        });
    });
}

void RecordingStore::finishScan(quint64 generation, QList<Recording> scanned)
{
    // What is shown saw the folder later than this scan did.
    if (generation <= m_appliedGeneration)
        return;
    m_appliedGeneration = generation;
    apply(std::move(scanned));
    // Callers are kept in the order of their scans: those up to this one
    // are answered.
    const auto stillWaiting = std::find_if(m_waitingForScan.begin(), m_waitingForScan.end(),
                                           [generation](const auto &entry) { return entry.first > generation; });
    std::vector<std::pair<quint64, std::function<void()>>> answered(std::make_move_iterator(m_waitingForScan.begin()),
                                                                    std::make_move_iterator(stillWaiting));
    m_waitingForScan.erase(m_waitingForScan.begin(), stillWaiting);
    for (const auto &entry : answered)
        entry.second();
}

QList<Recording> RecordingStore::scan(const QString &recordingsDir, const QString &workspace, const QString &stateDir,
                                      const QDateTime &now, const RecorderActivity &recorder)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<Recording> entries;
    QHash<QString, qsizetype> indexByStem;
    QHash<QString, qint64> lastWrittenMs; // the newest media file of each stem
    QStringList sidecarStems;

    // Names as the file system keeps them, so that one that is not UTF-8
    // is listed, probed and thumbnailed by its own bytes (LocalPath).
    // Listing order is the name order, so that "first listed" is stable.
    const QString folder = QDir(recordingsDir).absolutePath();
    QStringList listing = KVSupport::LocalPath::names(folder).value_or(QStringList());
    std::sort(listing.begin(), listing.end());
    for (const QString &name : std::as_const(listing)) {
        if (name.startsWith(u'.'))
            continue; // hidden
        const auto [stem, suffix] = partsOf(name);
        if (!Recording::isSafeStem(stem))
            continue;
        if (suffix == u"json") {
            sidecarStems.append(stem);
            continue;
        }
        if (!isMediaSuffix(suffix))
            continue;
        const QString path = folder + u'/' + name;
        // A regular file itself, not a link to one.
        const std::optional<KVSupport::LocalPath::Status> file =
            KVSupport::LocalPath::status(path, KVSupport::LocalPath::Links::Keep);
        if (!file || !file->regularFile)
            continue;
        // The recorder writes the .mov, then the .mp4 it converts it to.
        qint64 &written = lastWrittenMs[stem];
        written = std::max(written, file->modifiedMs);
        const auto kept = indexByStem.constFind(stem);
        if (kept != indexByStem.constEnd()) {
            // A .mov (the capture) wins over the .mp4 of the same stem;
            // otherwise the entry listed first stays.
            if (!(suffixOf(entries[*kept].url) == u"mp4" && suffix == u"mov"))
                continue;
        }
        const std::optional<Recording::Sidecar> sidecar = readSidecar(folder + u'/' + stem + QStringLiteral(".json"));
        Recording recording{
            .stem = stem,
            .url = path,
            .fileSize = file->sizeBytes,
            .sidecar = sidecar,
            .probe = std::nullopt,
            .offload = std::nullopt,
            .videoMissing = false,
            .modifiedMs = file->modifiedMs,
        };
        if (kept != indexByStem.constEnd())
            entries[*kept] = std::move(recording);
        else {
            indexByStem.insert(stem, entries.size());
            entries.append(std::move(recording));
        }
    }

    // Once every media file of a stem has been seen.
    for (Recording &recording : entries) {
        recording.status =
            Recording::statusOf(recording.stem, recording.sidecar, workspace,
                                QDateTime::fromMSecsSinceEpoch(lastWrittenMs.value(recording.stem)), now, recorder);
    }

    // Recordings without media: offloaded ones, and sidecars of recorder
    // stems whose video is gone.
    const OffloadStore::Records offloads = OffloadStore::load(stateDir);
    QStringList missingStems;
    for (auto it = offloads.cbegin(); it != offloads.cend(); ++it)
        missingStems.append(it.key());
    for (const QString &stem : std::as_const(sidecarStems)) {
        if (Recording::stemParts(stem, zone))
            missingStems.append(stem);
    }
    for (const QString &stem : std::as_const(missingStems)) {
        if (!Recording::isSafeStem(stem) || indexByStem.contains(stem))
            continue;
        const auto offload = offloads.constFind(stem);
        const bool hasOffload = offload != offloads.cend();
        // The record's file name comes from a file: one plain name only.
        const QString videoName = hasOffload && Recording::isSafeStem(offload->videoName)
                                      ? offload->videoName
                                      : stem + QStringLiteral(".mp4");
        const std::optional<Recording::Sidecar> sidecar = readSidecar(folder + u'/' + stem + QStringLiteral(".json"));
        indexByStem.insert(stem, entries.size());
        entries.append(Recording{
            .stem = stem,
            .url = QDir(recordingsDir).absoluteFilePath(videoName),
            .fileSize = hasOffload ? offload->sizeBefore : 0,
            .sidecar = sidecar,
            .status = Recording::statusOf(stem, sidecar, workspace, std::nullopt, now, recorder),
            .probe = std::nullopt,
            .offload = hasOffload ? std::optional<OffloadRecord>(*offload) : std::nullopt,
            .videoMissing = true,
        });
    }

    // Newest first; no start counts as the earliest time; ties by stem
    // descending, so "-2" comes before the same stem without a part.
    std::vector<std::pair<std::optional<QDateTime>, qsizetype>> keys;
    keys.reserve(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        keys.emplace_back(entries[i].startedAt(zone), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        if (a.first.has_value() != b.first.has_value())
            return a.first.has_value();
        if (a.first && *a.first != *b.first)
            return *a.first > *b.first;
        return entries[a.second].stem > entries[b.second].stem;
    });
    QList<Recording> sorted;
    sorted.reserve(entries.size());
    for (const auto &key : keys)
        sorted.append(std::move(entries[key.second]));
    return sorted;
}

void RecordingStore::apply(QList<Recording> scanned)
{
    QString signature = signatureOf(scanned);
    if (signature == m_signature) {
        lookAgainAtSettled();
        return;
    }
    m_signature = std::move(signature);

    QHash<QString, const Recording *> previous;
    for (const Recording &recording : std::as_const(m_recordings))
        previous.insert(recording.stem, &recording);
    ProbeCache &cache = probeCache();
    for (Recording &recording : scanned) {
        const Recording *before = previous.value(recording.stem);
        // Recordings that start, pause, go on and end.
        const bool wasUnderWay = before && before->status.callUnderWay();
        if ((recording.status.callUnderWay() || wasUnderWay) && (!before || before->status != recording.status))
            qCInfo(lcStore).noquote() << QStringLiteral("%1: %2").arg(KVSupport::LocalPath::shown(recording.stem),
                                                                      recording.status.callUnderWay()
                                                                          ? recording.status.label()
                                                                          : QStringLiteral("no longer being recorded"));
        if (before && before->fileSize == recording.fileSize) {
            recording.probe = before->probe;
            // Found unreadable as it still is; a file that changed since is looked at again.
            if (before->modifiedMs == recording.modifiedMs && before->url == recording.url)
                recording.unreadable = before->unreadable;
        } else if (!recording.videoMissing && recording.status.kind != Recording::Status::Kind::Recording &&
                   cache.contains(recording.url)) {
            // Kept from an earlier run: only a file that still has the size
            // and time it was probed at (as the scan found them) keeps its
            // facts.
            recording.probe = cache.lookup(
                recording.url, ProbeCache::Stamp{.sizeBytes = recording.fileSize, .modifiedMs = recording.modifiedMs});
        }
    }
    m_recordings = std::move(scanned);
    m_thumbnailFailed.clear(); // the folder changed: a still may now be made
    ++m_folderChanges;
    Q_EMIT recordingsChanged();

    for (const Recording &recording : std::as_const(m_recordings)) {
        if (!recording.probe && recording.unreadable == Recording::Unreadable::None &&
            recording.status.kind != Recording::Status::Kind::Recording && !recording.videoMissing &&
            !m_probing.contains(recording.stem)) {
            m_settling.remove(recording.stem);
            startProbe(recording);
        }
    }
    lookAgainAtSettled();
    if (m_probing.isEmpty())
        saveProbeCache();
}

// A file that looked unreadable while it was still changing is looked at
// again once it has stood still long enough, at a later scan.
void RecordingStore::lookAgainAtSettled()
{
    const qint64 nowMs = now().toMSecsSinceEpoch();
    for (auto stem = m_settling.begin(); stem != m_settling.end();) {
        const auto entry = std::find_if(m_recordings.cbegin(), m_recordings.cend(),
                                        [&](const Recording &recording) { return recording.stem == *stem; });
        if (entry == m_recordings.cend() || entry->videoMissing ||
            entry->status.kind == Recording::Status::Kind::Recording) {
            stem = m_settling.erase(stem);
        } else if (!m_probing.contains(*stem) && nowMs - entry->modifiedMs >= settleTime.count()) {
            const Recording recording = *entry;
            stem = m_settling.erase(stem);
            startProbe(recording);
        } else {
            ++stem;
        }
    }
}

QImage RecordingStore::thumbnail(const QString &stem)
{
    m_thumbnailUse.removeOne(stem);
    m_thumbnailUse.append(stem);
    const auto kept = m_thumbnails.constFind(stem);
    if (kept != m_thumbnails.cend())
        return *kept;
    if (m_thumbing.contains(stem) || m_thumbnailFailed.contains(stem))
        return {};
    const auto recording = std::find_if(m_recordings.cbegin(), m_recordings.cend(),
                                        [&](const Recording &listed) { return listed.stem == stem; });
    if (recording != m_recordings.cend())
        startThumbnail(*recording);
    return {};
}

void RecordingStore::startProbe(const Recording &recording)
{
    m_probing.insert(recording.stem);
    const QPointer<RecordingStore> self(this);
    m_mediaPool.start([self, stem = recording.stem, fileSize = recording.fileSize, url = recording.url] {
        // The stamp is taken first: a file that changes during the probe
        // is probed again at its next start, and is not called unreadable.
        Probed probed{.stamp = ProbeCache::stampOf(url), .examination = VideoMetadata::examine(url), .after = {}};
        probed.after = ProbeCache::stampOf(url);
        onMainThread(self, [stem, fileSize, probed = std::move(probed)](RecordingStore &store) {
            store.finishProbe(stem, fileSize, probed);
        });
    });
}

void RecordingStore::finishProbe(const QString &stem, qint64 fileSize, const Probed &probed)
{
    m_probing.remove(stem);
    const auto entry = std::find_if(m_recordings.begin(), m_recordings.end(), [&](const Recording &recording) {
        return recording.stem == stem && recording.fileSize == fileSize;
    });
    const std::optional<ProbeCache::Stamp> &stamp = probed.stamp;
    if (entry == m_recordings.end()) {
        // The file changed meanwhile: the scan that saw it probes it again.
    } else if (probed.examination.unreadable != Recording::Unreadable::None) {
        // Only a file that stood still, during the probe and for a while
        // before it, is called unreadable: a capture or a copy still
        // writing it is looked at again later.
        const bool settled = stamp && probed.after == stamp && stamp->sizeBytes == fileSize &&
                             stamp->modifiedMs == entry->modifiedMs &&
                             now().toMSecsSinceEpoch() - stamp->modifiedMs >= settleTime.count();
        if (settled) {
            entry->unreadable = probed.examination.unreadable;
            qCWarning(lcStore).noquote() << QStringLiteral("can't read %1: %2")
                                                .arg(KVSupport::LocalPath::shown(entry->url),
                                                     entry->unreadableReason().value_or(QString()));
            publishProbes();
        } else {
            qCDebug(lcStore).noquote() << QStringLiteral("%1 doesn't read yet but may still be being written: looked "
                                                         "at again once it stands still")
                                              .arg(KVSupport::LocalPath::shown(entry->url));
            m_settling.insert(stem);
        }
    } else if (const std::optional<VideoProbe> &probe = probed.examination.probe) {
        entry->probe = probe;
        if (stamp && stamp->sizeBytes == fileSize && probeCache().insert(entry->url, *stamp, *probe))
            m_probeCacheChanged = true;
        publishProbes();
    }
    if (m_probing.isEmpty())
        saveProbeCache();
}

ProbeCache &RecordingStore::probeCache()
{
    if (!m_probeCache) {
        QFile file(probeCachePath(m_stateDir));
        m_probeCache = file.open(QIODevice::ReadOnly) ? ProbeCache::decode(file.readAll()) : ProbeCache();
    }
    return *m_probeCache;
}

// Written once the probes of a scan are in, off the main thread; entries of
// recordings no longer listed go with it.
void RecordingStore::saveProbeCache()
{
    QSet<QString> listed;
    for (const Recording &recording : std::as_const(m_recordings)) {
        if (!recording.videoMissing)
            listed.insert(recording.url);
    }
    if (probeCache().retainOnly(listed))
        m_probeCacheChanged = true;
    if (!m_probeCacheChanged)
        return;
    m_probeCacheChanged = false;
    m_writePool.start([bytes = m_probeCache->encode(), path = probeCachePath(m_stateDir)] {
        if (const auto error = KVSupport::PrivateFile::write(bytes, path))
            qWarning("RecordingStore: couldn't keep the probes: %s", qPrintable(error->message));
    });
}

// A scan sets off one probe per recording and they come back one by one,
// often many at once: every listener (the list's titles and facts among
// them) takes them in together, once the main thread has handled what had
// arrived, not once per probe. The last one out is published at once: the
// next frame (at start, the one with the selected recording's pane) then
// shows every probe, not a frame after it.
void RecordingStore::publishProbes()
{
    if (m_probing.isEmpty()) {
        m_probesToPublish = false; // a publication still queued finds nothing left
        Q_EMIT recordingsChanged();
        return;
    }
    if (m_probesToPublish)
        return;
    m_probesToPublish = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_probesToPublish)
            return;
        m_probesToPublish = false;
        Q_EMIT recordingsChanged();
    });
}

void RecordingStore::startThumbnail(const Recording &recording)
{
    if (m_thumbing.contains(recording.stem))
        return;
    m_thumbing.insert(recording.stem);
    // Always handed back later, never while a reader is asking: a row's
    // binding that asks must not see the store change under it.
    const QPointer<RecordingStore> self(this);
    m_mediaPool.start([self, stem = recording.stem, key = PictureKey::of(recording.stem), url = recording.url,
                       videoMissing = recording.videoMissing, thumbsDir = m_thumbsDir, stateDir = m_stateDir,
                       folderChange = m_folderChanges] {
        QImage image;
        if (videoMissing) {
            // The video is gone: only a kept still or an earlier thumbnail can stand in.
            // Pictures kept before they were named by the name's bytes have
            // the name's text: an offloaded call has no other.
            for (const QString &name : key == stem ? QStringList{key} : QStringList{key, stem}) {
                image = loadImage(stateDir + QStringLiteral("/stills/") + name + QStringLiteral(".jpg"));
                if (image.isNull())
                    image = loadImage(thumbsDir + u'/' + name + QStringLiteral(".jpg"));
                if (!image.isNull())
                    break;
            }
        } else if (const std::optional<QByteArray> bytes =
                       VideoMetadata::thumbnail(url, key, thumbsDir, thumbnailMaxWidth)) {
            image = QImage::fromData(*bytes);
        }
        onMainThread(self, [stem, image, folderChange](RecordingStore &store) {
            store.finishThumbnail(stem, image, folderChange);
        });
    });
}

void RecordingStore::finishThumbnail(const QString &stem, const QImage &image, quint64 folderChange)
{
    m_thumbing.remove(stem);
    if (image.isNull()) {
        if (folderChange == m_folderChanges)
            m_thumbnailFailed.insert(stem);
        else
            // Looked for in the folder as it was before it changed: a still
            // that has arrived since would be taken for missing for good.
            // The rows ask again.
            Q_EMIT thumbnailsChanged();
        return;
    }
    m_thumbnails.insert(stem, image);
    // The least recently asked go first; the one just made stays.
    for (qsizetype i = 0; m_thumbnails.size() > thumbnailsKept && i < m_thumbnailUse.size();) {
        const QString oldest = m_thumbnailUse.at(i);
        if (oldest != stem && m_thumbnails.remove(oldest) > 0)
            m_thumbnailUse.removeAt(i);
        else
            ++i;
    }
    // Stems asked for long ago and no longer kept need no place in line.
    while (m_thumbnailUse.size() > 4 * thumbnailsKept && !m_thumbnails.contains(m_thumbnailUse.constFirst()))
        m_thumbnailUse.removeFirst();
    Q_EMIT thumbnailsChanged();
}

std::optional<RecordingStore::TrashError> RecordingStore::trash(const Recording &recording, RecordingTrash::Scope scope)
{
    const std::optional<TrashError> error = RecordingTrash::moveToTrash(
        recording, scope,
        RecordingTrash::Folders{.workspace = m_workspace, .thumbs = m_thumbsDir, .state = m_stateDir});
    if (error)
        return error;
    // Gone from the list at once, before the rescan: whoever reconciles the
    // selection now must not find the recording in the Trash again.
    const qsizetype removed =
        m_recordings.removeIf([&](const Recording &listed) { return listed.stem == recording.stem; });
    if (removed > 0) {
        m_signature = signatureOf(m_recordings);
        Q_EMIT recordingsChanged();
    }
    // Scans started before the move still list it.
    m_appliedGeneration = m_scanGeneration;
    if (m_thumbnails.remove(recording.stem) > 0)
        Q_EMIT thumbnailsChanged();
    refresh();
    return std::nullopt;
}
