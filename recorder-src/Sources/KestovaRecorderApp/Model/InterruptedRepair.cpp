// AppModel's repair at launch of recordings an earlier run left without an
// end time (a crash, a forced quit, a power cut).

#include "Model/AppModel.h"

#include "Capture/Remuxer.h"
#include "InterruptedScan.h"
#include "Platform/DiagnosticLog.h"
#include "SidecarStore.h"
#include "SidecarUpdate.h"

#include <KVSupport/DamagedFile.h>

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>
#include <utility>

struct AppModel::RepairRun
{
    QList<InterruptedRecording> recordings;
    qsizetype next = 0;
    // Recordings whose media was kept, as .mp4 or as .mov.
    qint64 recovered = 0;
    // How much of each recording converted to .mp4 was kept: a capture cut
    // off part way keeps what reached the disk, which may be less than its
    // own header claims.
    QStringList kept;
    // One sentence for each recording that holds nothing to keep.
    QStringList lost;
    // One sentence for each sidecar too large to read, and set aside.
    QStringList setAside;
    // One sentence for each recording whose .mp4 waits for room, unless an
    // earlier run of this process said it already (`toldWaiting`).
    QStringList waiting;
    QStringList toldWaiting;
    std::function<void()> done;
};

namespace {

// What the remux of an interrupted recording's .mov came to.
struct RepairRemux
{
    std::optional<RecorderError> error;
    // The playing time of the .mp4 it wrote.
    std::optional<double> seconds;
};

// Off the main thread: the remux and the playing time of what it wrote.
RepairRemux convert(const AppModel::Remux &remux, const QString &movPath, const QString &mp4Path)
{
    RepairRemux result{.error = remux(movPath, mp4Path), .seconds = std::nullopt};
    if (!result.error)
        result.seconds = Remuxer::durationSeconds(mp4Path);
    return result;
}

QString lostSentence(const QString &baseName, const QString &reason)
{
    return QStringLiteral("The interrupted recording ") + baseName + QStringLiteral(" could not be recovered: ") +
           reason + u'.';
}

QString keptSentence(const QString &baseName, double seconds)
{
    return QStringLiteral("Kept %1 s of %2.").arg(qRound64(seconds)).arg(baseName);
}

QString setAsideSentence(const QString &baseName, qint64 bytes, const KVSupport::DamagedFile::SetAside &aside)
{
    const QString sidecar = QStringLiteral("The sidecar of the interrupted recording %1 is larger than a sidecar can "
                                           "be (%2 bytes)")
                                .arg(baseName)
                                .arg(bytes);
    if (aside.error)
        return sidecar + QStringLiteral(" and could not be set aside: ") +
               QString::fromLocal8Bit(std::strerror(aside.error->code)) + u'.';
    return sidecar + QStringLiteral("; it was set aside as ") + QFileInfo(aside.path).fileName() + u'.';
}

} // namespace

void AppModel::repairInterruptedRecordings(std::function<void()> done)
{
    // Recordings an earlier run ended whose .mov waits for room are
    // converted once there is room, as this run's own are.
    takeUpWaitingConversions();
    // A run finds again every recording that waited for room before.
    QStringList toldWaiting = std::exchange(m_repairsWaitingForRoom, {});
    const std::optional<QList<InterruptedRecording>> found = InterruptedScan::scan(m_folder, *m_fileSystem);
    if (!found || found->isEmpty()) {
        if (done)
            done();
        return;
    }
    m_repairRunning = true;
    repairNext(std::make_shared<RepairRun>(RepairRun{.recordings = *found,
                                                     .next = 0,
                                                     .recovered = 0,
                                                     .kept = {},
                                                     .lost = {},
                                                     .setAside = {},
                                                     .waiting = {},
                                                     .toldWaiting = std::move(toldWaiting),
                                                     .done = std::move(done)}));
}

void AppModel::repairNext(std::shared_ptr<RepairRun> run)
{
    // Each outcome goes to the log: what support needs to know of a
    // recording found unfinished.
    // `lostBecause`: why nothing of the recording could be kept; none when
    // its media was. `seconds`: the playing time of the .mp4 it was
    // converted to.
    const auto store = [this, run](const Sidecar &sidecar, const InterruptedRecording &recording,
                                   const QString &outcome, const std::optional<QString> &lostBecause,
                                   std::optional<double> seconds) {
        const bool written = !SidecarStore::write(sidecar, recording.sidecarURL, timeZone());
        if (lostBecause)
            run->lost.append(lostSentence(recording.baseName, *lostBecause));
        else if (written) {
            ++run->recovered;
            if (seconds)
                run->kept.append(keptSentence(recording.baseName, *seconds));
        }
        DiagnosticLog::shared().log(QStringLiteral("repair: ") + recording.baseName + u' ' + outcome +
                                    (written ? QString() : QStringLiteral("; the sidecar could not be written")));
    };

    // The one converted last is done.
    m_repairingBaseName.reset();
    while (run->next < run->recordings.size()) {
        const InterruptedRecording recording = run->recordings.at(run->next++);
        // Polling runs already, so the chain may have begun a recording (or
        // be finishing one) since the scan: its sidecar has no end time
        // either, but its .mov is live. Checked anew before every item.
        if (m_currentBaseName == recording.baseName || m_finishingBaseNames.contains(recording.baseName))
            continue;
        if (recording.oversizedSidecarBytes && recording.movURL) {
            repairWithoutSidecar(run, recording);
            return;
        }
        const std::variant<Sidecar, SidecarError> read = SidecarStore::read(recording.sidecarURL);
        if (!std::holds_alternative<Sidecar>(read)) {
            DiagnosticLog::shared().log(QStringLiteral("repair: ") + recording.baseName +
                                        QStringLiteral(" skipped: the sidecar could not be read"));
            continue;
        }
        Sidecar sidecar = std::get<Sidecar>(read);

        if (recording.movURL) {
            // The file's last change, as a fallback only: a capture that
            // wrote its header and then nothing more was changed seconds
            // after its start, however long it ran.
            QDateTime modified = QFileInfo(*recording.movURL).lastModified();
            if (!modified.isValid())
                modified = sidecar.startedAt;
            m_repairingBaseName = recording.baseName;
            const QString movPath = *recording.movURL;
            const QString mp4Path = m_folder.mp4URL(recording.baseName);
            const QPointer<AppModel> self(this);
            QtConcurrent::run([remux = m_remux, movPath, mp4Path] {
                return convert(remux, movPath, mp4Path);
            }).then(this, [self, run, recording, sidecar, modified, store](const RepairRemux &result) {
                if (!self)
                    return;
                if (result.error == Remuxer::noRoomError()) {
                    // Nothing failed: the recording stays as it was found (its
                    // .mov now opens) and is repaired once there is room.
                    self->m_repairsWaitingForRoom.append(recording.baseName);
                    if (!run->toldWaiting.contains(recording.baseName)) {
                        run->waiting.append(
                            keptUntilRoomText(QStringLiteral("The interrupted recording"), recording.baseName));
                        DiagnosticLog::shared().log(QStringLiteral("repair: ") + recording.baseName +
                                                    QStringLiteral(" waits for room for its .mp4"));
                    }
                    self->repairNext(run);
                    return;
                }
                const bool empty = result.error == Remuxer::noFramesError();
                // The recording ended where what it holds ends.
                QDateTime endedAt = modified;
                if (result.seconds)
                    endedAt = sidecar.startedAt.addMSecs(qRound64(*result.seconds * 1000));
                else if (empty)
                    endedAt = sidecar.startedAt;
                store(SidecarUpdate::interrupted(sidecar, endedAt, !result.error), recording,
                      result.error ? QStringLiteral("kept the .mov: ") + result.error->userMessage()
                                   : QStringLiteral("remuxed to .mp4"),
                      empty ? std::optional(QStringLiteral("the recording holds no frames")) : std::nullopt,
                      result.seconds);
                self->repairNext(run);
            });
            return;
        }

        sidecar =
            SidecarUpdate::noting(sidecar, QStringLiteral("Recording was interrupted and no .mov file was found."));
        sidecar.interrupted = true;
        sidecar.endedAt = sidecar.startedAt;
        // An .mp4 without its end time is a recording whose conversion
        // finished just before the end; without one nothing was kept.
        const bool kept = m_fileSystem->exists(m_folder.mp4URL(recording.baseName));
        store(sidecar, recording, QStringLiteral("had no .mov"),
              kept ? std::nullopt : std::optional(QStringLiteral("no recording file was found")), std::nullopt);
    }

    QStringList notice;
    if (run->recovered > 0)
        notice.append(QStringLiteral("Recovered ") + QString::number(run->recovered) +
                      QStringLiteral(" interrupted recording(s)."));
    notice += run->kept;
    notice += run->lost;
    notice += run->setAside;
    notice += run->waiting;
    if (!notice.isEmpty())
        post(notice.join(u' '));
    refreshFolderSize();
    m_repairRunning = false;
    if (run->done)
        run->done();
}

void AppModel::repairWithoutSidecar(std::shared_ptr<RepairRun> run, const InterruptedRecording &recording)
{
    // Its capture is converted as any other; the sidecar, which can't be
    // read, is set aside rather than left to look like a recording's.
    m_repairingBaseName = recording.baseName;
    const QString movPath = *recording.movURL;
    const QString mp4Path = m_folder.mp4URL(recording.baseName);
    const QPointer<AppModel> self(this);
    QtConcurrent::run([remux = m_remux, movPath, mp4Path] {
        return convert(remux, movPath, mp4Path);
    }).then(this, [self, run, recording](const RepairRemux &result) {
        if (!self)
            return;
        const std::optional<RecorderError> &error = result.error;
        const qint64 bytes = *recording.oversizedSidecarBytes;
        const KVSupport::DamagedFile::SetAside aside =
            KVSupport::DamagedFile::setAside(recording.sidecarURL, self->m_dateProvider->now());
        run->setAside.append(setAsideSentence(recording.baseName, bytes, aside));
        if (error == Remuxer::noFramesError())
            run->lost.append(lostSentence(recording.baseName, QStringLiteral("the recording holds no frames")));
        else {
            ++run->recovered;
            if (result.seconds)
                run->kept.append(keptSentence(recording.baseName, *result.seconds));
        }
        DiagnosticLog::shared().log(
            QStringLiteral("repair: ") + recording.baseName +
            (error ? QStringLiteral(" kept the .mov: ") + error->userMessage() : QStringLiteral(" remuxed to .mp4")) +
            QStringLiteral("; its sidecar of %1 bytes ").arg(bytes) +
            (aside.error ? QStringLiteral("could not be set aside")
                         : QStringLiteral("was set aside as ") + QFileInfo(aside.path).fileName()));
        self->repairNext(run);
    });
}
