#include "Views/Sheets/DeleteRecordingModel.h"

#include "Format.h"

#include <QFileInfo>

DeleteRecordingModel::DeleteRecordingModel(Recording recording, QString workspace, Trash trash,
                                           std::function<void()> dismiss, std::function<void()> deleted,
                                           const QDateTime &now, QObject *parent)
    : QObject(parent), m_recording(std::move(recording)), m_workspace(std::move(workspace)),
      m_summary(m_recording.title(now) + QStringLiteral(" · ") + Format::fileSize(m_recording.fileSize) +
                QStringLiteral(" moves to the Trash, along with its sidecar. You can put it back from there.")),
      m_trash(std::move(trash)), m_dismiss(std::move(dismiss)), m_deleted(std::move(deleted))
{
}

QString DeleteRecordingModel::derivedSummary(const Recording &recording, const QString &workspace)
{
    QStringList parts;
    if (Recording::isSafeStem(recording.stem) &&
        QFileInfo(workspace + QStringLiteral("/jobs/") + recording.stem).isDir())
        parts.append(QStringLiteral("transcript"));
    if (recording.status.kind == Recording::Status::Kind::Rendered)
        parts.append(recording.status.reelCount == 1 ? QStringLiteral("1 reel")
                                                     : QStringLiteral("%1 reels").arg(recording.status.reelCount));
    return parts.isEmpty() ? nothingDerived : parts.join(QStringLiteral(" and "));
}

QString DeleteRecordingModel::derivedLabel() const
{
    return derivedLabel(m_recording, m_workspace);
}

QString DeleteRecordingModel::derivedLabel(const Recording &recording, const QString &workspace)
{
    const QString summary = derivedSummary(recording, workspace);
    // What there is, named once; the kinds in brackets only when there is
    // none of them yet.
    if (summary == nothingDerived)
        return QStringLiteral("Also delete its transcript and reels (%1)").arg(summary);
    return QStringLiteral("Also delete its ") + summary;
}

void DeleteRecordingModel::setAlsoDerived(bool also)
{
    if (also == m_alsoDerived)
        return;
    m_alsoDerived = also;
    Q_EMIT alsoDerivedChanged();
}

bool DeleteRecordingModel::stillRecording() const
{
    return m_recording.status.callUnderWay();
}

void DeleteRecordingModel::confirm()
{
    if (stillRecording())
        return;
    const std::optional<RecordingTrash::Error> failure = m_trash(
        m_recording, m_alsoDerived ? RecordingTrash::Scope::WithDerived : RecordingTrash::Scope::MediaAndSidecar);
    if (failure) {
        m_error = failure->message;
        Q_EMIT errorChanged();
        return;
    }
    // Dismissing lets the main window go of this object: keep the action.
    const std::function<void()> deleted = m_deleted;
    if (m_dismiss)
        m_dismiss();
    if (deleted)
        deleted();
}

void DeleteRecordingModel::cancel()
{
    if (m_dismiss)
        m_dismiss();
}
