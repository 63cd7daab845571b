// The detail pane's "Source call" tab: the call's facts, its room code and
// the transcript's status.

#include "Views/Window/RecordingDetailModel.h"

#include "DetailFacts.h"
#include "Transcription/Transcriber.h"
#include "Views/Recording/DetailPaths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

QVariantList RecordingDetailModel::facts() const
{
    QVariantList rows;
    for (const DetailFacts::Row &row : DetailFacts::of(m_recording, now()).rows)
        rows.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}});
    return rows;
}

QString RecordingDetailModel::room() const
{
    return DetailFacts::of(m_recording, now()).room.value_or(QString());
}

QString RecordingDetailModel::callName() const
{
    return DetailFacts::of(m_recording, now()).callName.value_or(QString());
}

QStringList RecordingDetailModel::warnings() const
{
    return DetailFacts::of(m_recording, now()).warnings;
}

QString RecordingDetailModel::transcriptStatus() const
{
    TranscriptStatus::Queue queue = TranscriptStatus::Queue::Idle;
    switch (m_services.transcriber->state(m_stem).kind) {
    case Transcriber::State::Kind::Running:
        queue = TranscriptStatus::Queue::Running;
        break;
    case Transcriber::State::Kind::Queued:
        queue = TranscriptStatus::Queue::Queued;
        break;
    case Transcriber::State::Kind::Failed:
        queue = TranscriptStatus::Queue::Failed;
        break;
    case Transcriber::State::Kind::Idle:
        break;
    }
    const std::optional<QString> path = DetailPaths::jobFile(workspace(), m_stem, QStringLiteral("call_ts.txt"));
    const TranscriptFile file = path ? TranscriptFile::probe(*path) : TranscriptFile{};
    return TranscriptStatus::text(queue, m_recording.offload.has_value(), file);
}

void RecordingDetailModel::copyRoom()
{
    const QString code = room();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(code);
    m_roomCopied = true;
    Q_EMIT roomCopiedChanged();
    // A later copy doesn't cancel this reset.
    QTimer::singleShot(m_services.roomCopiedReset, this, [this] {
        if (!m_roomCopied)
            return;
        m_roomCopied = false;
        Q_EMIT roomCopiedChanged();
    });
}
