#include "Clips/AutoFindManager.h"

#include "AppUpdate.h"
#include "ClipID.h"
#include "Clips/AIHealth.h"
#include "Clips/Shortlist.h"
#include "ContentIdeas.h"
#include "Library/RecordingStore.h"
#include "Net/AccountCredential.h"
#include "SocialPost.h"
#include "Transcription/Transcriber.h"

#include <QFile>
#include <QJsonArray>
#include <QTimer>

namespace {

QString plural(int n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

// A reason as the end of a sentence: its own final stop is not doubled
// ("Something went wrong." already has one).
QString sentence(const QString &reason)
{
    static const QString stops = QStringLiteral(".!?…");
    return !reason.isEmpty() && stops.contains(reason.back()) ? reason : reason + QLatin1Char('.');
}

} // namespace

AutoFindManager::AutoFindManager(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (const auto stored = AutoFind::recordsFromJson(defaults().value(recordsKey)))
        m_records = *stored;
    if (m_options.health)
        connect(m_options.health, &AIHealth::retried, this, &AutoFindManager::evaluate);
}

bool AutoFindManager::isEnabled(const UserDefaults &defaults)
{
    return defaults.isOnUnlessTurnedOff(enabledKey);
}

UserDefaults AutoFindManager::defaults() const
{
    return m_options.defaults ? m_options.defaults() : AccountCredential::contentDefaults();
}

QDateTime AutoFindManager::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

QString AutoFindManager::workspace() const
{
    return m_host && m_host->store() ? m_host->store()->workspace() : QString();
}

QDateTime AutoFindManager::since()
{
    UserDefaults store = defaults();
    const QJsonValue stored = store.value(sinceKey);
    if (stored.isDouble())
        return AutoFind::fromReferenceSeconds(stored.toDouble());
    const QDateTime first = now();
    store.setValue(sinceKey, AutoFind::referenceSeconds(first));
    return first;
}

void AutoFindManager::start(DiscoveryHost *host)
{
    if (m_host || !host)
        return;
    since();
    m_host = host;
    if (RecordingStore *store = host->store()) {
        connect(store, &RecordingStore::recordingsChanged, this,
                [this] { QTimer::singleShot(0, this, &AutoFindManager::evaluate); });
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(m_options.interval);
    connect(m_timer, &QTimer::timeout, this, &AutoFindManager::evaluate);
    m_timer->start();
    evaluate();
}

void AutoFindManager::adopt(const QString &stem)
{
    UserDefaults store = defaults();
    QStringList adopted = store.stringListValue(adoptedKey).value_or(QStringList());
    if (!adopted.contains(stem))
        adopted << stem;
    store.setValue(adoptedKey, QJsonArray::fromStringList(adopted));
    evaluate();
}

std::optional<AutoFind::Record> AutoFindManager::recordOf(const QString &stem) const
{
    const auto found = m_records.constFind(stem);
    return found == m_records.constEnd() ? std::nullopt : std::optional(*found);
}

bool AutoFindManager::busy() const
{
    if (!m_host->runsEmpty() || m_host->busy())
        return true;
    Transcriber &transcriber = m_options.transcriber ? *m_options.transcriber : Transcriber::shared();
    for (const Recording &recording : m_host->store()->recordings()) {
        const Transcriber::State::Kind kind = transcriber.state(recording.stem).kind;
        if (kind == Transcriber::State::Kind::Running || kind == Transcriber::State::Kind::Queued)
            return true;
    }
    return false;
}

bool AutoFindManager::recordingInProgress(const QDateTime &at) const
{
    for (const Recording &recording : m_host->store()->recordings()) {
        if (recording.status.callUnderWay())
            return true;
    }
    if (m_options.recordingInProgress)
        return m_options.recordingInProgress(at);
    return AppUpdate::recordingInProgress(AppUpdate::defaultRecordingDirs(), at);
}

AutoFind::Candidate AutoFindManager::candidate(const Recording &recording, const QString &root,
                                               const QSet<QString> &adopted, const QDateTime &at) const
{
    const QString job = root + QStringLiteral("/jobs/") + recording.stem;
    const std::optional<QDateTime> endedAt = recording.endedAt();
    return {.stem = recording.stem,
            .startedAt = recording.startedAt(),
            .duration = recording.duration(at),
            .finished = !recording.status.callUnderWay() && endedAt.has_value(),
            .transcribed = QFile::exists(job + QStringLiteral("/words_all.json")),
            .hasShortlist = QFile::exists(job + QStringLiteral("/shortlist.json")),
            .offloaded = recording.offload.has_value(),
            .videoMissing = recording.videoMissing,
            .endedAt = endedAt,
            .hasReels = !Recording::reelFiles(recording.stem, root).isEmpty(),
            .adopted = adopted.contains(recording.stem)};
}

void AutoFindManager::evaluate()
{
    if (m_active || !m_host || !m_host->store())
        return;
    if (!isEnabled(defaults()))
        return;
    const QDateTime at = now();
    const bool isBusy = busy();
    const bool recording = recordingInProgress(at);
    const bool aiPaused = m_options.health && m_options.health->pausesAutomaticRuns();
    if (AutoFind::wait({.enabled = true, .recordingInProgress = recording, .busy = isBusy, .aiPaused = aiPaused}))
        return;

    const QList<Recording> recordings = m_host->store()->recordings();
    const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const Recording *pending = nullptr;
    for (const Recording &r : recordings) {
        if (r.offload || r.videoMissing || !AutoFind::nextRender(recordOf(r.stem)))
            continue;
        if (!pending || r.startedAt().value_or(distantPast) > pending->startedAt().value_or(distantPast))
            pending = &r;
    }
    if (pending) {
        render(*AutoFind::nextRender(recordOf(pending->stem)), *pending);
        return;
    }

    const QStringList adoptedList = defaults().stringListValue(adoptedKey).value_or(QStringList());
    const QSet<QString> adopted(adoptedList.cbegin(), adoptedList.cend());
    const QString root = workspace();
    QList<AutoFind::Candidate> candidates;
    for (const Recording &r : recordings)
        candidates.append(candidate(r, root, adopted, at));
    const std::optional<QString> stem = AutoFind::next(candidates, m_records, since(), at);
    if (!stem)
        return;
    const auto found =
        std::find_if(recordings.cbegin(), recordings.cend(), [&](const Recording &r) { return r.stem == *stem; });
    if (found == recordings.cend())
        return;

    const Recording chosen = *found;
    setActive(chosen.stem);
    QPointer<AutoFindManager> self(this);
    m_host->autoFindReels(chosen, [self, chosen](const DiscoveryHost::SearchOutcome &outcome) {
        if (self)
            self->searchDone(chosen, outcome);
    });
}

void AutoFindManager::searchDone(const Recording &recording, const DiscoveryHost::SearchOutcome &outcome)
{
    const QString &stem = recording.stem;
    const auto *failure = std::get_if<FastFind::Failure>(&outcome);
    if (failure && failure->message == FastFind::busyMessage) {
        // Another run holds the recording: nothing to record; the timer or the
        // next store change tries again.
        setActive(std::nullopt);
        return;
    }

    if (const int *clips = std::get_if<int>(&outcome)) {
        const int n = *clips;
        AutoFind::Record record = AutoFind::record(
            recordOf(stem), n < 1 ? AutoFind::Outcome::NoMoments : AutoFind::Outcome::Found, n, std::nullopt, now());
        const bool audioOnly = recording.isAudioOnly();
        if (!audioOnly && n > 0) {
            if (const auto shortlist = Shortlist::load(stem, workspace())) {
                QList<AutoFind::Pick> picks;
                for (const Shortlist::Clip &clip : shortlist->clips)
                    picks.append({clip.id, clip.recommended.value_or(false)});
                record.renderQueue =
                    AutoFind::renderPicks(picks, Shortlist::renderedIDs(stem, workspace()), AutoFind::renderCap);
                record.renderTried = QStringList();
                const int q = int(record.renderQueue->size());
                if (q > 0) {
                    m_options.status->setLine(
                        stem,
                        {QStringLiteral("Discovered %1 reel%2%3. Rendering the %4 recommended reel%5, one at a time…")
                             .arg(n)
                             .arg(plural(n), postsPart(stem))
                             .arg(q)
                             .arg(plural(q)),
                         false});
                }
            }
        }
        if (audioOnly) {
            const int posts = postCount(stem, false);
            const QString text = posts == 0
                                     ? QStringLiteral("Audio only: no reels. No posts were found in this recording.")
                                     : QStringLiteral("Audio only: no reels. ") +
                                           ContentIdeas::readyLine(0, posts).value_or(QString()) +
                                           QStringLiteral(" in the Content tab.");
            m_options.status->setLine(stem, {text, false});
        }
        save(stem, record);
        if (m_options.enqueuePostImages)
            m_options.enqueuePostImages(stem, audioOnly);
    } else {
        const AIError *aiError = std::get_if<AIError>(&outcome);
        if (aiError)
            m_options.health->report(*aiError);
        if (aiError && !AutoFind::countsAsAttempt(aiError->kind)) {
            m_options.status->removeLine(stem);
        } else {
            const QString text = aiError ? aiError->title() : failure->message;
            const AutoFind::Record record = AutoFind::record(recordOf(stem), AutoFind::Outcome::Failed, 0, text, now());
            save(stem, record);
            m_options.status->setLine(stem, {QStringLiteral("Automatic content discovery failed: ") +
                                                 sentence(record.reason.value_or(QStringLiteral("unknown error"))) +
                                                 (record.attempts >= AutoFind::maxAttempts
                                                      ? QStringLiteral(" Click Discover more content to try again.")
                                                      : QStringLiteral(" Will try once more later.")),
                                             true});
        }
    }
    setActive(std::nullopt);
    notifyStore();
}

void AutoFindManager::render(const QString &clip, const Recording &recording)
{
    std::optional<AutoFind::Record> record = recordOf(recording.stem);
    if (!record)
        return;
    QStringList tried = record->renderTried.value_or(QStringList());
    tried << clip;
    record->renderTried = tried;
    save(recording.stem, *record); // before anything else: a clip is tried at most once

    const auto shortlist = Shortlist::load(recording.stem, workspace());
    QSet<QString> rendered;
    for (const QString &id : Shortlist::renderedIDs(recording.stem, workspace()))
        rendered.insert(ClipID::normalized(id));
    const bool listed = shortlist && std::any_of(shortlist->clips.cbegin(), shortlist->clips.cend(),
                                                 [&](const Shortlist::Clip &c) { return ClipID::same(c.id, clip); });
    if (!listed || rendered.contains(ClipID::normalized(clip))) {
        QTimer::singleShot(0, this, &AutoFindManager::evaluate);
        return;
    }
    setActive(recording.stem);
    QPointer<AutoFindManager> self(this);
    const AutoFind::Record started = *record;
    m_host->autoRender(ClipID::normalized(clip), recording,
                       [self, clip, recording, started](const std::optional<QString> &failure) {
                           if (self)
                               self->renderDone(clip, recording, started, failure);
                       });
}

void AutoFindManager::renderDone(const QString &clip, const Recording &recording, const AutoFind::Record &started,
                                 const std::optional<QString> &failure)
{
    const QString &stem = recording.stem;
    AutoFind::Record record = recordOf(stem).value_or(started);
    const int total = int(record.renderQueue.value_or(QStringList()).size());
    if (!failure) {
        const QString text = AutoFind::nextRender(record)
                                 ? QStringLiteral("Rendered %1 of %2 reels…")
                                       .arg(record.renderTried.value_or(QStringList()).size())
                                       .arg(total)
                                 : readyLine(stem, total) + QStringLiteral(". Approve the ones you like.");
        m_options.status->setLine(stem, {text, false});
    } else {
        record.renderFailed = AutoFind::failureReason(*failure);
        m_options.status->setLine(stem, {QStringLiteral("Automatic render of reel %1 failed: %2 Render the rest from "
                                                        "their cards in the Content tab.")
                                             .arg(clip, sentence(*record.renderFailed)),
                                         true});
    }
    save(stem, record);
    setActive(std::nullopt);
    notifyStore();
}

void AutoFindManager::save(const QString &stem, const AutoFind::Record &record)
{
    m_records.insert(stem, record);
    Q_EMIT recordsChanged();
    defaults().setValue(recordsKey, AutoFind::recordsToJson(m_records));
}

void AutoFindManager::setActive(const std::optional<QString> &stem)
{
    if (m_active == stem)
        return;
    m_active = stem;
    Q_EMIT activeChanged();
}

void AutoFindManager::notifyStore()
{
    if (m_host && m_host->store())
        Q_EMIT m_host->store()->recordingsChanged();
}

int AutoFindManager::postCount(const QString &stem, bool withoutRejected) const
{
    QFile file(workspace() + QStringLiteral("/jobs/") + stem + QStringLiteral("/posts.json"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto posts = PostsFile::decode(file.readAll());
    if (!posts)
        return 0;
    return int(std::count_if(posts->posts.cbegin(), posts->posts.cend(), [&](const SocialPost &post) {
        return !withoutRejected || post.status != SocialPost::Status::Rejected;
    }));
}

QString AutoFindManager::readyLine(const QString &stem, int reels) const
{
    return ContentIdeas::readyLine(reels, postCount(stem, true)).value_or(ContentIdeas::piecesLine(0));
}

QString AutoFindManager::postsPart(const QString &stem) const
{
    const int n = postCount(stem, false);
    return n == 0 ? QString() : QStringLiteral(" and %1 post%2").arg(n).arg(plural(n));
}

std::optional<int> AutoFindManager::readyCount(const Recording &recording) const
{
    const auto record = recordOf(recording.stem);
    if (!record || record->outcome != AutoFind::Outcome::Found || record->clips < 1 || AutoFind::nextRender(record) ||
        recording.status.kind == Recording::Status::Kind::Rendered)
        return std::nullopt;
    QFile file(workspace() + QStringLiteral("/jobs/") + recording.stem + QStringLiteral("/posts.json"));
    if (!file.open(QIODevice::ReadOnly) || !PostsFile::decode(file.readAll()))
        return record->clips;
    return record->clips + postCount(recording.stem, true);
}
