// AppModel's repair at launch of recordings an earlier run left without an
// end time (a crash, a forced quit, a power cut).

#include "Model/AppModel.h"

#include "InterruptedScan.h"
#include "Platform/DiagnosticLog.h"
#include "SidecarStore.h"
#include "SidecarUpdate.h"

#include <QFileInfo>
#include <QPointer>

struct AppModel::RepairRun
{
    QList<InterruptedRecording> recordings;
    qsizetype next = 0;
    qint64 repaired = 0;
    std::function<void()> done;
};

void AppModel::repairInterruptedRecordings(std::function<void()> done)
{
    const std::optional<QList<InterruptedRecording>> found = InterruptedScan::scan(m_folder, *m_fileSystem);
    if (!found || found->isEmpty()) {
        if (done)
            done();
        return;
    }
    repairNext(std::make_shared<RepairRun>(
        RepairRun{.recordings = *found, .next = 0, .repaired = 0, .done = std::move(done)}));
}

void AppModel::repairNext(std::shared_ptr<RepairRun> run)
{
    // Each outcome goes to the log: what support needs to know of a
    // recording found unfinished.
    const auto store = [this, run](const Sidecar &sidecar, const InterruptedRecording &recording,
                                   const QString &outcome) {
        const bool written = !SidecarStore::write(sidecar, recording.sidecarURL, timeZone());
        if (written)
            ++run->repaired;
        DiagnosticLog::shared().log(QStringLiteral("repair: ") + recording.baseName + u' ' + outcome +
                                    (written ? QString() : QStringLiteral("; the sidecar could not be written")));
    };

    while (run->next < run->recordings.size()) {
        const InterruptedRecording recording = run->recordings.at(run->next++);
        // Polling runs already, so the chain may have begun a recording (or
        // be finishing one) since the scan: its sidecar has no end time
        // either, but its .mov is live. Checked anew before every item.
        if (m_currentBaseName == recording.baseName || m_finishingBaseNames.contains(recording.baseName))
            continue;
        const std::variant<Sidecar, SidecarError> read = SidecarStore::read(recording.sidecarURL);
        if (!std::holds_alternative<Sidecar>(read)) {
            DiagnosticLog::shared().log(QStringLiteral("repair: ") + recording.baseName +
                                        QStringLiteral(" skipped: the sidecar could not be read"));
            continue;
        }
        Sidecar sidecar = std::get<Sidecar>(read);

        if (recording.movURL) {
            QDateTime endedAt = QFileInfo(*recording.movURL).lastModified();
            if (!endedAt.isValid())
                endedAt = sidecar.startedAt;
            const QPointer<AppModel> self(this);
            remuxInBackground(*recording.movURL, m_folder.mp4URL(recording.baseName),
                              [self, run, recording, sidecar, endedAt, store](std::optional<RecorderError> error) {
                                  if (!self)
                                      return;
                                  store(SidecarUpdate::interrupted(sidecar, endedAt, !error), recording,
                                        error ? QStringLiteral("kept the .mov: ") + error->userMessage()
                                              : QStringLiteral("remuxed to .mp4"));
                                  self->repairNext(run);
                              });
            return;
        }

        sidecar =
            SidecarUpdate::noting(sidecar, QStringLiteral("Recording was interrupted and no .mov file was found."));
        sidecar.interrupted = true;
        sidecar.endedAt = sidecar.startedAt;
        store(sidecar, recording, QStringLiteral("had no .mov"));
    }

    if (run->repaired > 0)
        post(QStringLiteral("Recovered ") + QString::number(run->repaired) +
             QStringLiteral(" interrupted recording(s)."));
    refreshFolderSize();
    if (run->done)
        run->done();
}
