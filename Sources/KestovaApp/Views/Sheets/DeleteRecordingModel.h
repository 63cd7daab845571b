#pragma once

#include "Library/RecordingTrash.h"
#include "Recording.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The confirmation sheet that moves one recording to the Trash. It works on
// the recording as it was when the sheet opened: a call still being recorded
// keeps its warning and the disabled button until the sheet opens again.
// "Move to Trash" runs `confirm`: on success the sheet is dismissed, then
// `deleted` runs; on failure the error shows and the sheet stays open.
class DeleteRecordingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the main window")
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(QString derivedLabel READ derivedLabel CONSTANT)
    Q_PROPERTY(bool alsoDerived READ alsoDerived WRITE setAlsoDerived NOTIFY alsoDerivedChanged)
    Q_PROPERTY(bool stillRecording READ stillRecording CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    using Trash = std::function<std::optional<RecordingTrash::Error>(const Recording &, RecordingTrash::Scope)>;

    DeleteRecordingModel(Recording recording, QString workspace, Trash trash, std::function<void()> dismiss,
                         std::function<void()> deleted, const QDateTime &now, QObject *parent = nullptr);

    const Recording &recording() const { return m_recording; }
    // "<title> · <size> moves to the Trash, along with its sidecar. …"
    QString summary() const { return m_summary; }
    static inline const QString nothingDerived = QStringLiteral("nothing derived yet");
    // "Also delete its transcript and 3 reels", "Also delete its transcript",
    // or "Also delete its transcript and reels (nothing derived yet)".
    QString derivedLabel() const;
    static QString derivedLabel(const Recording &recording, const QString &workspace);
    // "transcript", "3 reels", both joined with " and ", or `nothingDerived`.
    static QString derivedSummary(const Recording &recording, const QString &workspace);
    bool alsoDerived() const { return m_alsoDerived; }
    void setAlsoDerived(bool also);
    bool stillRecording() const;
    QString error() const { return m_error; }

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void alsoDerivedChanged();
    void errorChanged();

private:
    const Recording m_recording;
    const QString m_workspace;
    const QString m_summary;
    Trash m_trash;
    std::function<void()> m_dismiss;
    std::function<void()> m_deleted;
    bool m_alsoDerived = true;
    QString m_error;
};
