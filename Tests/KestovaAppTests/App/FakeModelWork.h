#pragma once

#include "App/FakeTranscriptionQueue.h"
#include "App/ModelWork.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Every hand-off of the Model, kept for the test to answer.
struct FakeModelWork final : ModelWork
{
    struct Search
    {
        QString stem;
        QStringList exclude;
        std::optional<QString> instruction;
        AIRequest::Mode mode;
        FastFind::StageCallback onStage;
        SearchDone done;
    };
    struct Render
    {
        QString stem;
        QStringList ids;
        RenderSpec::Kind kind;
        RenderDone done;
    };

    QString ws;
    FakeTranscriptionQueue *queue = nullptr;
    bool queueTakesJob = true;
    QList<Search> searches;
    QList<std::function<void()>> transcriptions;
    QHash<QString, QString> failures;
    int storeNotices = 0;
    QList<Render> renders;
    QList<std::function<void(const QStringList &)>> publishRuns;
    int successMoments = 0;
    bool autoFind = false;
    QStringList adopted;

    QString workspace() const override { return ws; }
    void search(const QString &stem, const QStringList &exclude, const std::optional<QString> &instruction,
                AIRequest::Mode mode, FastFind::StageCallback onStage, SearchDone done) override
    {
        searches.append({stem, exclude, instruction, mode, std::move(onStage), std::move(done)});
    }
    void transcribe(const Recording &recording, std::function<void()> done) override
    {
        if (queueTakesJob)
            queue->active.insert(recording.stem);
        transcriptions.append(std::move(done));
    }
    std::optional<QString> transcriptionFailure(const QString &stem) const override
    {
        return failures.contains(stem) ? std::optional(failures.value(stem)) : std::nullopt;
    }
    void recordingsChanged() override { ++storeNotices; }
    QStringList enqueueRender(const QString &stem, const QStringList &ids, RenderSpec::Kind kind,
                              RenderDone done) override
    {
        renders.append({stem, ids, kind, std::move(done)});
        return ids; // every id taken
    }
    void processPublishQueue(std::function<void(const QStringList &)> done) override
    {
        publishRuns.append(std::move(done));
    }
    void successMoment() override { ++successMoments; }
    bool autoFindEnabled() const override { return autoFind; }
    void adoptForAutoFind(const QString &stem) override { adopted.append(stem); }
};
