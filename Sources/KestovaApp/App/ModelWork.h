#pragma once

#include "AIError.h"
#include "Clips/FastFind.h"
#include "Recording.h"
#include "RenderSpec.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The work the Model's requests hand off: the search, the transcription,
// the render queue, the publish queue and the few services around them.
// Called on the main thread; every callback comes back on the main thread
// and never during the call that started it.
class ModelWork
{
public:
    using SearchDone = std::function<void(const FastFind::Result &)>;
    using RenderDone = std::function<void(const std::optional<QString> &failure)>;

    virtual ~ModelWork() = default;

    // The workspace that holds jobs/ and output/.
    virtual QString workspace() const = 0;

    // One search of the recording (`FastFind::run`) off the main thread.
    virtual void search(const QString &stem, const QStringList &exclude, const std::optional<QString> &instruction,
                        AIRequest::Mode mode, FastFind::StageCallback onStage, SearchDone done) = 0;

    // Queues the recording's transcription; `done` once it ended (or at once
    // on a later turn when the queue took no job).
    virtual void transcribe(const Recording &recording, std::function<void()> done) = 0;
    // The failure text of the recording's last transcription, if it failed.
    virtual std::optional<QString> transcriptionFailure(const QString &stem) const = 0;
    // The store's change notice, so that the recording's status is shown anew.
    virtual void recordingsChanged() = 0;

    // The ids (normal form) that the queue added or already held pending.
    virtual QStringList enqueueRender(const QString &stem, const QStringList &ids, RenderSpec::Kind kind,
                                      RenderDone done) = 0;

    // One run of the publish queue off the main thread; `done` with its lines.
    virtual void processPublishQueue(std::function<void(const QStringList &lines)> done) = 0;

    virtual void successMoment() = 0;

    virtual bool autoFindEnabled() const = 0;
    // Hands the recording to automatic discovery, which evaluates at once.
    virtual void adoptForAutoFind(const QString &stem) = 0;
};
