#include "Library/Offload.h"

#include "Library/OffloadStore.h"
#include "Library/RecordingTrash.h"
#include "Library/VideoMetadata.h"
#include "OffloadPlan.h"
#include "PictureKey.h"
#include "State/AppState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace {

Offload::Clips clipsOf(const QString &stem, const Offload::Services &services)
{
    return services.clips ? services.clips(stem) : Offload::Clips{};
}

QStringList proposedIDs(const Offload::Clips &clips)
{
    QStringList ids;
    for (const Offload::Clips::Proposal &proposal : clips.proposed)
        ids.append(proposal.id);
    return ids;
}

// A path as the user reads it: the home folder as "~".
QString shownPath(const QString &path)
{
    const QString home = QDir::homePath();
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

bool isRecordingVideo(const QString &path, const QString &recordingsDir)
{
    const QFileInfo item(path);
    const QString suffix = item.suffix().toLower();
    return (suffix == u"mp4" || suffix == u"mov") &&
           QDir::cleanPath(item.absolutePath()) == QDir::cleanPath(QFileInfo(recordingsDir).absoluteFilePath());
}

// Steps after the still: ask again (the wait let other work start), note
// what is there, move it, keep the record, and answer once the store shows
// the result.
void moveAndNote(const Recording &recording, const Offload::Services &services, const Offload::Done &done)
{
    using TrashError = RecordingStore::TrashError;
    if (const std::optional<QString> reason = Offload::blockReason(recording, services.busy)) {
        done(TrashError{*reason});
        return;
    }
    const OffloadPreview preview = OffloadPreview::make(recording, services);
    // Read before anything moves: a file that does not read is never
    // overwritten, and without the record the moved video would look lost.
    OffloadStore::Editable records = OffloadStore::loadForChange(services.stateDir);
    if (records.error) {
        done(TrashError{records.error->message});
        return;
    }

    QStringList moved;
    QStringList stayed;
    for (const QString &target : preview.targets) {
        const std::optional<QString> failure =
            services.moveToTrash ? services.moveToTrash(target) : RecordingTrash::moveItem(target);
        (failure ? stayed : moved).append(target);
    }

    std::optional<QString> notNoted;
    const QString recordingsDir = services.store->recordingsDir();
    if (std::any_of(moved.cbegin(), moved.cend(),
                    [&](const QString &item) { return isRecordingVideo(item, recordingsDir); })) {
        const QDateTime now = services.now ? services.now() : QDateTime::currentDateTimeUtc();
        records.records.insert(recording.stem, OffloadRecord{
                                                   .offloadedAt = now,
                                                   .sizeBefore = recording.fileSize,
                                                   .duration = recording.duration(now),
                                                   .startedAt = recording.startedAt(),
                                                   .videoName = QFileInfo(recording.url).fileName(),
                                               });
        if (services.saveRecords)
            notNoted = services.saveRecords(records.records);
        else if (const std::optional<OffloadStore::Error> error =
                     OffloadStore::save(records.records, services.stateDir))
            notNoted = error->message;
    }

    QStringList problems;
    if (!stayed.isEmpty()) {
        QStringList paths;
        for (const QString &item : std::as_const(stayed))
            paths.append(shownPath(item));
        problems.append(QStringLiteral("%1 of %2 files moved to the Trash. Still on disk: %3")
                            .arg(moved.size())
                            .arg(preview.targets.size())
                            .arg(paths.join(QStringLiteral(", "))));
    }
    if (notNoted)
        problems.append(QStringLiteral("The files are in the Trash, but the offload couldn't be noted: ") + *notNoted);
    services.store->refresh(
        [done, problems] { done(problems.isEmpty() ? std::nullopt : std::optional(TrashError{problems.join(u' ')})); });
}

} // namespace

namespace Offload {

std::optional<QString> blockReason(const Recording &recording, const Busy &busy)
{
    if (recording.status.callUnderWay())
        return QStringLiteral("This call is still being recorded.");
    if (recording.videoMissing)
        return recording.offload ? QStringLiteral("Already offloaded.")
                                 : QStringLiteral("There's no video file to offload.");
    if (busy.transcribing && busy.transcribing(recording.stem))
        return QStringLiteral("This call is being transcribed.");
    if (busy.rendering && busy.rendering(recording.stem))
        return QStringLiteral("This call's reels are being rendered.");
    return busy.blockReason ? busy.blockReason(recording.url) : std::nullopt;
}

QList<Recording> fullyHandled(const Services &services, const ReelLedger &ledger, const QStringList &channels)
{
    QList<Recording> handled;
    for (const Recording &recording : services.store->recordings()) {
        if (blockReason(recording, services.busy) || !Recording::isSafeStem(recording.stem))
            continue;
        const Clips clips = clipsOf(recording.stem, services);
        const QStringList unrendered = OffloadPlan::unrenderedProposals(proposedIDs(clips), clips.rendered);
        QStringList keys;
        for (const QString &file : Recording::reelFiles(recording.stem, services.store->workspace()))
            keys.append(ReelLedger::key(recording.stem, QFileInfo(file).fileName()));
        if (OffloadPlan::isFullyHandled(keys, unrendered, ledger, channels))
            handled.append(recording);
    }
    return handled;
}

void offload(const Recording &recording, const Services &services, Done done)
{
    if (const std::optional<QString> reason = blockReason(recording, services.busy)) {
        done(RecordingStore::TrashError{*reason});
        return;
    }
    // One still of the call outlives its video: the one kept already, else
    // the cached thumbnail, else a frame taken now. None is no reason to stop.
    const QString stills = services.stateDir + QStringLiteral("/stills");
    const QString still = stills + u'/' + PictureKey::of(recording.stem) + QStringLiteral(".jpg");
    (void)AppState::ensurePrivateDir(stills);
    if (QFileInfo::exists(still)) {
        moveAndNote(recording, services, done);
        return;
    }
    const QString thumbsDir = services.store->thumbsDir();
    QFile cached(thumbsDir + u'/' + PictureKey::of(recording.stem) + QStringLiteral(".jpg"));
    if (cached.exists()) {
        if (cached.open(QIODevice::ReadOnly))
            (void)AppState::writePrivate(cached.readAll(), still);
        moveAndNote(recording, services, done);
        return;
    }
    const QPointer<RecordingStore> alive(services.store);
    QThreadPool::globalInstance()->start([=] {
        const std::optional<QByteArray> frame = VideoMetadata::thumbnail(recording.url, PictureKey::of(recording.stem),
                                                                         thumbsDir, RecordingStore::thumbnailMaxWidth);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=] {
                if (!alive)
                    return;
                if (frame)
                    (void)AppState::writePrivate(*frame, still);
                moveAndNote(recording, services, done);
            },
            Qt::QueuedConnection);
    });
}

} // namespace Offload

OffloadPreview OffloadPreview::make(const Recording &recording, const Offload::Services &services)
{
    OffloadPreview preview{.recording = recording};
    // The stem names folders: one from elsewhere must not reach outside them.
    if (!Recording::isSafeStem(recording.stem))
        return preview;
    preview.targets =
        OffloadPlan::targets(recording.stem, services.store->recordingsDir(), services.store->workspace());
    preview.bytes = OffloadPlan::size(preview.targets);
    const Offload::Clips clips = clipsOf(recording.stem, services);
    for (const QString &id : OffloadPlan::unrenderedProposals(proposedIDs(clips), clips.rendered)) {
        const auto clip = std::find_if(clips.proposed.cbegin(), clips.proposed.cend(),
                                       [&](const Offload::Clips::Proposal &proposal) { return proposal.id == id; });
        preview.unrendered.append(id + QStringLiteral(" \u00B7 ") + clip->title);
    }
    return preview;
}
