#pragma once

#include "App/ModelWork.h"
#include "UserDefaults.h"

#include <QObject>
#include <QThreadPool>

class AutoFindManager;
class RecordingStore;

// The Model's work as the application does it: the clip finder and the
// publish queue on workers of their own, the shared transcription and
// render queues, automatic discovery.
class LiveModelWork final : public QObject, public ModelWork
{
    Q_OBJECT

public:
    LiveModelWork(RecordingStore &store, AutoFindManager &autoFind, UserDefaults defaults, QObject *parent = nullptr);
    ~LiveModelWork() override; // waits for a search or run in progress

    QString workspace() const override;
    void search(const QString &stem, const QStringList &exclude, const std::optional<QString> &instruction,
                AIRequest::Mode mode, FastFind::StageCallback onStage, SearchDone done) override;
    void transcribe(const Recording &recording, std::function<void()> done) override;
    std::optional<QString> transcriptionFailure(const QString &stem) const override;
    void recordingsChanged() override;
    void enqueueRender(const QString &stem, const QStringList &ids, RenderSpec::Kind kind, RenderDone done) override;
    void processPublishQueue(std::function<void(const QStringList &lines)> done) override;
    void logAIError(const AIError &error) override;
    void successMoment() override;
    bool autoFindEnabled() const override;
    void adoptForAutoFind(const QString &stem) override;

private:
    RecordingStore &m_store;
    AutoFindManager &m_autoFind;
    const UserDefaults m_defaults;
    QThreadPool m_workers;
};
