// The Model's requests: searches from the chat and the buttons, automatic
// discovery's search and render, render requests and publish-queue runs.

#include "App/Model.h"
#include "App/ModelWork.h"
#include "ChatCommand.h"
#include "ClipID.h"
#include "Clips/AIHealth.h"
#include "Clips/FastFind.h"
#include "Clips/Shortlist.h"
#include "Library/RecordingStore.h"
#include "ModelRules.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

const QString offloadedText = QStringLiteral("The source video was offloaded to free space, so this call can't be "
                                             "transcribed or analysed again. Its reels are kept.");
const QString noVideoText = QStringLiteral("No video file was saved for this call (the recording failed or the file "
                                           "was moved), so there's nothing to analyse.");
const QString transcribingText = QStringLiteral("Transcribing the call on this computer…");
const QString automaticText = QStringLiteral("Discovering content automatically…");
// A publish-queue run that found no job file says so, rather than nothing.
const QString nothingQueuedText = QStringLiteral("Nothing is queued to publish: the publish queue has no job files.");
const QString noMomentsText =
    QStringLiteral("No strong moments found. You can still click Discover more content to search again.");

QString firstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

QString jobsFile(const QString &workspace, const QString &stem, const QString &name)
{
    return workspace + QStringLiteral("/jobs/") + stem + QLatin1Char('/') + name;
}

QString failureText(const FastFind::Result &result)
{
    if (const auto *error = std::get_if<AIError>(&result))
        return ModelRules::warningPrefix() + error->errorDescription();
    return ModelRules::warningPrefix() + std::get<FastFind::Failure>(result).message;
}

} // namespace

void Model::setWork(ModelWork *work, FastFindStatus *status, AIHealth *health)
{
    m_work = work;
    m_findStatus = status;
    m_health = health;
}

bool Model::asksForReels(const QString &text)
{
    return ChatCommand::asksForReels(text);
}

void Model::setRun(const QString &stem, const std::optional<RunStatus> &run)
{
    if (run)
        m_runs.insert(stem, *run);
    else if (!m_runs.remove(stem))
        return;
    Q_EMIT runChanged(stem);
}

void Model::setInFlight(const QString &stem, bool inFlight)
{
    ChatRecord record = m_chats.value(stem);
    if (inFlight)
        record.inFlight = ChatRecord::InFlight{.startedAt = m_clock(), .sessionID = std::nullopt};
    else
        record.inFlight.reset();
    m_chats.insert(stem, record);
    m_chatStore.save(record, stem);
}

FastFind::StageCallback Model::stageCallback(const QString &stem)
{
    return [self = QPointer(this), stem](FastFind::Stage stage) {
        if (!self)
            return;
        const auto run = self->m_runs.find(stem);
        if (run == self->m_runs.end())
            return;
        run->text = FastFind::stageText(stage);
        Q_EMIT self->runChanged(stem);
    };
}

void Model::send(const QString &text, const QString &url)
{
    if (!m_work)
        return;
    const ChatCommand::Kind kind = ChatCommand::of(text);
    if (kind == ChatCommand::Kind::Nothing)
        return;
    const QString key = stem(url);
    if (const auto reason = blockReason(url)) {
        append(key, false, ModelRules::warningPrefix() + *reason);
        return;
    }
    switch (kind) {
    case ChatCommand::Kind::Rediscover:
    case ChatCommand::Kind::AnalysisRequest:
        startFastFind(text, key, url, std::nullopt);
        return;
    case ChatCommand::Kind::FreeRequest:
        startFastFind(text, key, url, text);
        return;
    case ChatCommand::Kind::Nothing:
    case ChatCommand::Kind::None:
        break;
    }
    append(key, true, text);
    append(key, false, ChatCommand::fixedAnswer());
}

void Model::startFastFind(const QString &text, const QString &key, const QString &url,
                          const std::optional<QString> &instruction)
{
    append(key, true, text);
    m_findStatus->removeLine(key);
    QStringList exclude;
    if (!ChatCommand::isRediscover(text)) {
        QFile file(jobsFile(m_work->workspace(), key, QStringLiteral("shortlist.json")));
        exclude =
            AIRequest::excludeLines(file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt);
    }
    setRun(key, RunStatus{RunStatus::Kind::searching, FastFind::stageText(FastFind::Stage::Preparing), m_clock()});
    setInFlight(key, true);
    m_work->search(key, exclude, instruction, AIRequest::Mode::Now, stageCallback(key),
                   [self = QPointer(this), key, text, url](const FastFind::Result &result) {
                       if (!self)
                           return;
                       if (const auto *summary = std::get_if<QString>(&result)) {
                           self->m_health->reportSuccess();
                           self->setInFlight(key, false);
                           self->append(key, false, *summary);
                           self->m_findStatus->setLine(key, {.text = firstLine(*summary), .isError = false});
                           self->setRun(key, std::nullopt);
                           return;
                       }
                       self->setRun(key, std::nullopt);
                       self->setInFlight(key, false);
                       const auto *error = std::get_if<AIError>(&result);
                       if (error) {
                           AIHealth::Action resume;
                           if (error->pausesAI()) {
                               resume = [weak = QPointer(self.data()), text, url] {
                                   if (weak)
                                       weak->send(text, url);
                               };
                           }
                           self->m_health->report(*error, std::move(resume));
                       }
                       // The warning keeps the failure, for its card's ways out.
                       self->append(key, false, failureText(result),
                                    error ? std::optional<AIError>(*error) : std::nullopt);
                   });
}

std::optional<AIError> Model::searchFailure(const QString &url) const
{
    const auto failed = ModelRules::failedSearch(chat(stem(url)));
    return failed ? std::optional<AIError>(failed->error) : std::nullopt;
}

void Model::retrySearch(const QString &url)
{
    if (const auto failed = ModelRules::failedSearch(chat(stem(url))))
        send(failed->request, url);
}

void Model::findReels()
{
    const std::optional<Recording> rec = selectedRecording();
    if (!m_work || !rec || rec->status.callUnderWay())
        return;
    const QString key = stem(rec->url);
    if (rec->offload) {
        append(key, false, ModelRules::warningPrefix() + offloadedText);
        return;
    }
    if (rec->videoMissing) {
        append(key, false, ModelRules::warningPrefix() + noVideoText);
        return;
    }
    // Said now, rather than by a transcription that fails.
    if (const std::optional<QString> unreadable = rec->unreadableReason()) {
        append(key, false, ModelRules::warningPrefix() + *unreadable);
        return;
    }
    if (const auto reason = blockReason(rec->url)) {
        append(key, false, ModelRules::warningPrefix() + *reason);
        return;
    }
    const QString request = ChatCommand::analysisRequest(QFileInfo(rec->url).fileName(), key);
    const QString words = jobsFile(m_work->workspace(), key, QStringLiteral("words_all.json"));
    if (QFileInfo::exists(words)) {
        send(request, rec->url);
        return;
    }
    setRun(key, RunStatus{RunStatus::Kind::transcribing, transcribingText, m_clock()});
    const QString url = rec->url;
    m_work->transcribe(*rec, [self = QPointer(this), key, url, request, words] {
        if (!self)
            return;
        self->setRun(key, std::nullopt);
        self->m_work->recordingsChanged();
        if (const auto failure = self->m_work->transcriptionFailure(key)) {
            self->append(key, false, ModelRules::warningPrefix() + QStringLiteral("Transcription failed: ") + *failure);
            return;
        }
        if (QFileInfo::exists(words))
            self->send(request, url);
        else
            self->append(key, false,
                         ModelRules::warningPrefix() +
                             QStringLiteral("Transcription finished without a transcript. Check the Transcript tab."));
    });
    // The queue took no job: its completion comes on a later turn and finds
    // no run status left to remove.
    if (!m_transcription.isActive(key))
        setRun(key, std::nullopt);
}

void Model::autoFindReels(const Recording &recording, SearchDone done)
{
    const QString key = stem(recording.url);
    if (!m_work || blockReason(recording.url)) {
        // Later, as every completion of the host comes.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(FastFind::Failure{FastFind::busyMessage}); });
        return;
    }
    m_findStatus->removeLine(key);
    setRun(key, RunStatus{RunStatus::Kind::searching, automaticText, m_clock()});
    m_work->search(key, {}, std::nullopt, AIRequest::Mode::Batch, stageCallback(key),
                   [self = QPointer(this), key, done = std::move(done)](const FastFind::Result &result) {
                       if (!self)
                           return;
                       if (const auto *summary = std::get_if<QString>(&result)) {
                           self->m_health->reportSuccess();
                           self->append(key, false, *summary);
                           self->setRun(key, std::nullopt);
                           const auto shortlist = Shortlist::load(key, self->m_work->workspace());
                           const int count = shortlist ? int(shortlist->clips.size()) : 0;
                           self->m_findStatus->setLine(
                               key, {.text = count == 0 ? noMomentsText : firstLine(*summary), .isError = false});
                           done(count);
                           return;
                       }
                       self->setRun(key, std::nullopt);
                       if (const auto *error = std::get_if<AIError>(&result))
                           done(*error);
                       else
                           done(std::get<FastFind::Failure>(result));
                   });
}

void Model::makeReelsFromLatest()
{
    refresh([self = QPointer(this)] {
        if (!self || !self->m_work)
            return;
        const QList<Recording> &recordings = self->m_store.recordings();
        self->setSelected(recordings.isEmpty() ? std::nullopt : std::optional(recordings.first().url));
        const std::optional<Recording> rec = self->selectedRecording();
        if (!rec || rec->status.callUnderWay())
            return;
        const QString workspace = self->m_store.workspace();
        if (QFileInfo::exists(Shortlist::path(rec->stem, workspace)) ||
            !Recording::reelFiles(rec->stem, workspace).isEmpty() || self->isRunning(rec->url))
            return;
        if (self->m_work->autoFindEnabled())
            self->m_work->adoptForAutoFind(rec->stem);
        else
            self->findReels();
    });
}

QStringList Model::enqueue(const QStringList &ids, const QString &url, RenderSpec::Kind kind)
{
    // A render entry refuses an id that is not one safe name, so such a job
    // could only fail.
    QStringList normal;
    for (const QString &id : ids) {
        const QString n = ClipID::normalized(id);
        if (ClipID::isSafe(n) && !normal.contains(n))
            normal.append(n);
    }
    if (normal.isEmpty() || !m_work)
        return {};
    const QStringList taken = m_work->enqueueRender(stem(url), normal, kind, {});
    if (kind == RenderSpec::Kind::Render)
        m_work->successMoment();
    return taken;
}

QStringList Model::renderApproved(const QStringList &ids, const QString &url)
{
    return enqueue(ids, url, RenderSpec::Kind::Render);
}

QStringList Model::rerender(const QStringList &ids, const QString &url)
{
    return enqueue(ids, url, RenderSpec::Kind::Rerender);
}

void Model::autoRender(const QString &clipID, const Recording &recording, RenderDone done)
{
    std::optional<QString> refusal;
    if (!m_work)
        refusal = FastFind::busyMessage;
    else if (recording.offload)
        refusal = offloadedText;
    else if (recording.videoMissing)
        refusal = noVideoText;
    else
        refusal = blockReason(recording.url);
    if (refusal) {
        QTimer::singleShot(0, this, [done = std::move(done), refusal] { done(refusal); });
        return;
    }
    const QString key = recording.stem;
    m_work->enqueueRender(
        key, {clipID}, RenderSpec::Kind::Render,
        [self = QPointer(this), key, clipID, done = std::move(done)](const std::optional<QString> &failure) {
            if (!self)
                return;
            if (failure) {
                done(failure);
                return;
            }
            // The queue and the reel file carry the id upper-cased, whatever
            // case the shortlist gave it.
            const QSet<QString> rendered = Shortlist::renderedIDs(key, self->m_work->workspace());
            for (const QString &id : rendered) {
                if (ClipID::same(id, clipID)) {
                    done(std::nullopt);
                    return;
                }
            }
            done(QStringLiteral("The render finished without producing reel ") + clipID + QStringLiteral("."));
        });
}

void Model::runPublishQueue(const std::optional<QString> &url, std::function<void(const QStringList &)> done)
{
    if (!m_work)
        return;
    m_work->processPublishQueue([self = QPointer(this), url, done = std::move(done)](const QStringList &lines) {
        if (!self)
            return;
        const QStringList report = lines.isEmpty() ? QStringList{nothingQueuedText} : lines;
        if (const std::optional<QString> target = url ? url : self->m_selected) {
            for (const QString &line : report)
                self->append(stem(*target), false, line);
        }
        if (done)
            done(report);
    });
}

void Model::publishQueuedNow()
{
    if (m_busy || !m_work)
        return;
    m_busy = true;
    Q_EMIT busyChanged();
    runPublishQueue(m_selected, [self = QPointer(this)](const QStringList &report) {
        self->m_busy = false;
        Q_EMIT self->busyChanged();
        Q_EMIT self->publishReported(report);
    });
}
