#pragma once

#include "App/ModelWork.h"
#include "Publishing/PublishQueue.h"
#include "UserDefaults.h"

#include <QObject>
#include <QThreadPool>

#include <memory>

class AutoFindManager;
class PublisherTransport;
class RecordingStore;
class RenderQueueRunner;
class Transcriber;

// The Model's work as the application does it: the clip finder and the
// publish queue on workers of their own, the shared transcription and
// render queues, automatic discovery.
class LiveModelWork final : public QObject, public ModelWork
{
    Q_OBJECT

public:
    // Unset parts are the application's own: the shared queues, the live
    // AI client, the live transport and places.
    struct Options
    {
        Transcriber *transcriber = nullptr;
        RenderQueueRunner *renders = nullptr;
        AutoFindManager *autoFind = nullptr; // none: automatic discovery is off
        FastFind::Options search{};
        std::function<std::unique_ptr<PublisherTransport>()> transport{};
        std::function<PublishQueue::Places()> places{};
        std::function<void()> successMoment{}; // unset: nobody is told
    };

    LiveModelWork(RecordingStore &store, UserDefaults defaults, Options options, QObject *parent = nullptr);
    ~LiveModelWork() override; // waits for a search or run in progress

    QString workspace() const override;
    void search(const QString &stem, const QStringList &exclude, const std::optional<QString> &instruction,
                AIRequest::Mode mode, FastFind::StageCallback onStage, SearchDone done) override;
    void transcribe(const Recording &recording, std::function<void()> done) override;
    std::optional<QString> transcriptionFailure(const QString &stem) const override;
    void recordingsChanged() override;
    QStringList enqueueRender(const QString &stem, const QStringList &ids, RenderSpec::Kind kind,
                              RenderDone done) override;
    void processPublishQueue(std::function<void(const QStringList &lines)> done) override;
    void successMoment() override;
    bool autoFindEnabled() const override;
    void adoptForAutoFind(const QString &stem) override;

private:
    RecordingStore &m_store;
    Options m_options;
    const UserDefaults m_defaults;
    QThreadPool m_workers;
};
