// AppModel on a disk that fills up: a part broken off for lack of room, or
// a recording that ended with no room for its copy, is finished on disk
// (converted, its sidecar given its end) as soon as there is room for it,
// in this run or after a later start, and a call goes on in a new part
// once there is room for that.

#include "Model/AppModel.h"

#include "Capture/Diagnostics.h"
#include "Capture/Remuxer.h"
#include "DiskSpacePolicy.h"
#include "Platform/DiagnosticLog.h"
#include "RecordingNaming.h"
#include "SidecarStore.h"
#include "SidecarUpdate.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace {

// Room enough to write a sidecar (a page or two) with some to spare.
constexpr qint64 sidecarRoomBytes = 64 * 1024;

// The last note of a recording whose .mov waits for room for its .mp4: a
// later start finds it by that and converts it then.
const QString waitingForRoomNote = QStringLiteral("Kept as .mov until there is room for its .mp4.");

bool waitsForRoom(const Sidecar &sidecar)
{
    return !sidecar.notes.isEmpty() && sidecar.notes.constLast() == waitingForRoomNote;
}

} // namespace

QString AppModel::roomWaitText(qint64 freeBytes)
{
    // Gigabytes as the disk-space verdicts give them, with a full stop
    // whatever the locale.
    return QStringLiteral("Only %1 GB free \u2014 recording goes on in a new file once there is room.")
        .arg(QString::number(static_cast<double>(freeBytes) / 1e9, 'f', 1));
}

QString AppModel::keptUntilRoomText(const QString &what, const QString &baseName)
{
    return what + u' ' + baseName + QStringLiteral(" was kept as ") + baseName +
           QStringLiteral(".mov until there is room for its .mp4.");
}

qint64 AppModel::roomToKeepForTheCall() const
{
    const bool callUnderWay = m_sessionState.isRecording() && (m_currentBaseName || m_roomWait);
    return callUnderWay ? DiskSpacePolicy::continueThresholdBytes : 0;
}

qint64 AppModel::roomToKeepFor(const UnfinishedPart &part) const
{
    if (part.roomCode && part.roomCode == m_sessionState.roomCode())
        return 0;
    return roomToKeepForTheCall();
}

bool AppModel::copyFits(const QString &baseName, qint64 room, qint64 keepBytes) const
{
    const std::optional<qint64> movBytes = Diagnostics::fileSize(m_folder.movURL(baseName));
    return !movBytes || room >= Remuxer::roomNeededBytes(*movBytes) + keepBytes;
}

void AppModel::finishPart(UnfinishedPart part, std::function<void()> done)
{
    const QString movPath = m_folder.movURL(part.baseName);
    const std::optional<qint64> movBytes = Diagnostics::fileSize(movPath);
    if (!part.converted && movBytes) {
        const std::optional<qint64> room = m_fileSystem->availableBytes(m_folder.root);
        if (room && !copyFits(part.baseName, *room, roomToKeepFor(part))) {
            // No copy fits yet: cut now what the capture left unfinished, so
            // that the .mov opens while it waits.
            Remuxer::cutUnfinishedFragment(movPath);
            postponeConversion(part);
            done();
            return;
        }
        const QPointer<AppModel> self(this);
        remuxInBackground(movPath, m_folder.mp4URL(part.baseName),
                          [self, part, done = std::move(done)](std::optional<RecorderError> error) mutable {
                              if (!self)
                                  return;
                              // No room after all: it waits, as it is.
                              if (error == Remuxer::noRoomError()) {
                                  self->m_roomTryFailed = true;
                                  self->postponeConversion(part);
                                  done();
                                  return;
                              }
                              part.converted = true;
                              const auto note = [&part](const QString &text) {
                                  part.sidecar = SidecarUpdate::noting(part.sidecar, text);
                                  part.sidecarWritten = false;
                              };
                              if (!error && waitsForRoom(part.sidecar)) {
                                  note(QStringLiteral("Converted to .mp4 once there was room."));
                              } else if (error && part.wholeRecording) {
                                  // Told as the failed conversion at the end of a call is.
                                  note(movKeptNote(part.baseName, error->text()));
                                  self->setLastRecordingError(movKeptMessage(part.baseName));
                                  self->post(movKeptMessage(part.baseName));
                              } else if (error == Remuxer::noFramesError()) {
                                  note(QStringLiteral("The partial recording holds no frames."));
                              } else if (error) {
                                  note(QStringLiteral("Converting the partial recording to .mp4 failed; the .mov was "
                                                      "left in place."));
                              }
                              self->settlePart(part);
                              done();
                          });
        return;
    }
    part.converted = true;
    settlePart(part);
    done();
}

void AppModel::postponeConversion(UnfinishedPart part)
{
    // Said once, when it begins to wait.
    if (!waitsForRoom(part.sidecar)) {
        DiagnosticLog::shared().log(QStringLiteral("convert later: ") + part.baseName +
                                    QStringLiteral(".mov, the disk has no room for its .mp4"));
        part.sidecar = SidecarUpdate::noting(part.sidecar, waitingForRoomNote);
        part.sidecarWritten = false;
    }
    settlePart(part);
}

void AppModel::takeUpWaitingConversions()
{
    const std::optional<QList<FileSystemAccess::Entry>> entries = m_fileSystem->listVisibleEntries(m_folder.root);
    const QString extension = QStringLiteral(".mov");
    for (const FileSystemAccess::Entry &entry : entries.value_or(QList<FileSystemAccess::Entry>())) {
        if (!entry.name.endsWith(extension))
            continue;
        const QString baseName = entry.name.chopped(extension.size());
        if (m_currentBaseName == baseName || m_finishingBaseNames.contains(baseName))
            continue;
        const std::variant<Sidecar, SidecarError> read = SidecarStore::read(m_folder.sidecarURL(baseName));
        const Sidecar *sidecar = std::get_if<Sidecar>(&read);
        if (!sidecar || !sidecar->endedAt || !waitsForRoom(*sidecar))
            continue;
        // Only a part a failure broke off carries its failure note.
        const bool brokenOff = std::any_of(sidecar->notes.cbegin(), sidecar->notes.cend(), [](const QString &note) {
            return note.startsWith(QStringLiteral("capture failed at "));
        });
        m_finishingBaseNames.insert(baseName);
        m_unfinishedParts.append(UnfinishedPart{.baseName = baseName,
                                                .sidecar = *sidecar,
                                                .converted = false,
                                                .sidecarWritten = true,
                                                .wholeRecording = !brokenOff});
    }
}

void AppModel::settlePart(UnfinishedPart part)
{
    if (!part.sidecarWritten) {
        part.sidecarWritten = writeSidecar(part.sidecar, part.baseName);
        if (!part.sidecarWritten && m_fileSystem->availableBytes(m_folder.root).value_or(0) >= sidecarRoomBytes)
            m_roomTryFailed = true;
    }
    if (part.converted && part.sidecarWritten) {
        m_finishingBaseNames.remove(part.baseName);
    } else {
        if (!part.sidecarWritten)
            DiagnosticLog::shared().log(QStringLiteral("finish later: ") + part.baseName +
                                        QStringLiteral(".json, the disk has no room for it"));
        m_unfinishedParts.append(part);
    }
    refreshFolderSize();
}

void AppModel::finishUnfinishedParts(std::shared_ptr<QList<UnfinishedPart>> parts, std::function<void()> done)
{
    if (parts->isEmpty()) {
        done();
        return;
    }
    UnfinishedPart part = parts->takeFirst();
    const QPointer<AppModel> self(this);
    finishPart(std::move(part), [self, parts, done = std::move(done)] {
        if (self)
            self->finishUnfinishedParts(parts, done);
    });
}

bool AppModel::roomForWaitingParts() const
{
    const qint64 room = m_fileSystem->availableBytes(m_folder.root).value_or(0);
    return std::any_of(m_unfinishedParts.cbegin(), m_unfinishedParts.cend(), [&](const UnfinishedPart &part) {
        return (!part.sidecarWritten && room >= sidecarRoomBytes) ||
               (!part.converted && copyFits(part.baseName, room, roomToKeepFor(part)));
    });
}

bool AppModel::roomForWaitingRepairs() const
{
    const qint64 room = m_fileSystem->availableBytes(m_folder.root).value_or(0);
    return std::any_of(m_repairsWaitingForRoom.cbegin(), m_repairsWaitingForRoom.cend(),
                       [&](const QString &baseName) { return copyFits(baseName, room, roomToKeepForTheCall()); });
}

void AppModel::lookForRoom()
{
    // What waits for room and failed for it although the disk said it had
    // room (a disk without a free inode, say) is tried again later each time.
    const bool retryDue = !m_roomRetryAt || m_dateProvider->now() >= *m_roomRetryAt;
    // Interrupted recordings that waited for room are repaired beside the
    // chain, as at launch, once one of them fits.
    if (retryDue && !m_repairRunning && !m_repairsWaitingForRoom.isEmpty() && roomForWaitingRepairs()) {
        const QStringList waitingBefore = m_repairsWaitingForRoom;
        const QPointer<AppModel> self(this);
        repairInterruptedRecordings([self, waitingBefore] {
            if (self)
                self->noteRoomTry(self->m_repairsWaitingForRoom == waitingBefore);
        });
    }
    // A call waiting for room goes on first; the work that waits with it
    // only while it is due.
    const bool callCanGoOn =
        m_roomWait && DiskSpacePolicy::allowsContinuing(m_fileSystem->availableBytes(m_folder.root).value_or(0));
    const bool partsFit = retryDue && roomForWaitingParts();
    if ((!callCanGoOn && !partsFit) || m_roomLookQueued || !jobsIdle())
        return;
    m_roomLookQueued = true;
    const QPointer<AppModel> self(this);
    enqueue([self, partsFit](JobDone done) {
        if (!self) {
            done();
            return;
        }
        self->m_roomLookQueued = false;
        // The call under way first: each second spent before it goes on is
        // a second of the call lost.
        self->resumeCallWithRoom();
        if (!partsFit) {
            done();
            return;
        }
        // Then the call's own parts, which are the call so far; older work
        // after them, and only with room to spare beyond what the call needs.
        QList<UnfinishedPart> parts = std::exchange(self->m_unfinishedParts, {});
        std::stable_partition(parts.begin(), parts.end(),
                              [&](const UnfinishedPart &part) { return self->roomToKeepFor(part) == 0; });
        self->m_roomTryFailed = false;
        self->finishUnfinishedParts(std::make_shared<QList<UnfinishedPart>>(std::move(parts)), [self, done] {
            if (self)
                self->noteRoomTry(self->m_roomTryFailed);
            done();
        });
    });
}

void AppModel::noteRoomTry(bool failedForRoom)
{
    if (!failedForRoom) {
        m_roomTryFailures = 0;
        m_roomRetryAt.reset();
        return;
    }
    ++m_roomTryFailures;
    const qint64 waitSeconds =
        std::min<qint64>(roomRetryFirstSeconds << std::min<qint64>(m_roomTryFailures - 1, 20), roomRetryMaxSeconds);
    m_roomRetryAt = m_dateProvider->now().addSecs(waitSeconds);
    if (m_roomTryFailures > 1)
        return;
    // Said once: the tries that follow fail the same way until something
    // changes on the disk.
    DiagnosticLog::shared().log(
        QStringLiteral("room retry: the disk reports %1 bytes free, but what waits for room could not be written; "
                       "trying again in %2 s, then less often")
            .arg(m_fileSystem->availableBytes(m_folder.root).value_or(0))
            .arg(waitSeconds));
    post(QStringLiteral("There is free space on the disk, but nothing more could be written to it. Recordings "
                        "that wait for room are tried again, less often each time."));
}

void AppModel::waitForRoom(const RoomWait &wait, const QString &notice)
{
    DiagnosticLog::shared().log(QStringLiteral("waiting for room: room=") + wait.roomCode + QStringLiteral(" after ") +
                                wait.previousBaseName);
    const QString time = QLocale::system().toString(m_dateProvider->now().toLocalTime().time(), QLocale::ShortFormat);
    m_roomWait = wait;
    m_roomWait->pausedAt = time;
    m_roomWait->warningBefore = m_captureWarning;
    m_roomWait->errorBefore = m_lastRecordingError;
    setCaptureWarning(QStringLiteral("Recording paused at ") + time + QStringLiteral(": ") +
                      roomWaitText(DiskSpacePolicy::freeBytes(m_folder.root, *m_fileSystem).value_or(0)));
    post(notice);
    refreshStatusLine();
}

void AppModel::resumeCallWithRoom()
{
    if (!m_roomWait)
        return;
    if (!m_sessionState.isRecording() || m_sessionState.roomCode() != m_roomWait->roomCode) {
        endRoomWait();
        refreshStatusLine();
        return;
    }
    if (!DiskSpacePolicy::allowsContinuing(m_fileSystem->availableBytes(m_folder.root).value_or(0)))
        return;
    const RoomWait wait = *std::exchange(m_roomWait, std::nullopt);
    // The pause is over: what the user was shown before it holds again (a
    // begin that can't go on says why itself).
    setLastRecordingError(wait.errorBefore);
    const QString baseName = wait.baseName.value_or(
        RecordingNaming::uniqueBaseName(m_dateProvider->now(), m_folder.root, timeZone(), *m_fileSystem));
    beginRecording(wait.roomCode,
                   RecordingContinuation{.previousBaseName = wait.previousBaseName, .baseName = baseName},
                   wait.audioOnly);
    if (m_currentBaseName != baseName)
        return;
    // Good news is no warning: the status line says the call goes on, and
    // the pause's warning goes.
    setCaptureWarning(wait.warningBefore);
    setLastRecordingError(wait.errorBefore);
    m_resumedWithRoom = baseName;
    refreshStatusLine();
    post(QStringLiteral("There is room on the disk again: recording goes on in ") + baseName + u'.');
}

void AppModel::endRoomWait()
{
    if (!m_roomWait)
        return;
    // The call ended (or was stopped) before there was room: what the pause
    // promised will not come.
    setLastRecordingError(QStringLiteral("Recording stopped at ") + m_roomWait->pausedAt +
                          QStringLiteral(": the disk had no room to go on."));
    m_roomWait.reset();
}
