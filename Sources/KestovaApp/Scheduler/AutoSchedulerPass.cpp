// The scheduler pass: straight-line code on one worker over the blocking
// Buffer services of its environment.
#include "Scheduler/AutoScheduler.h"

#include "DamagedFile.h"
#include "HostedMedia.h"
#include "Ledger/AutoScheduleSettings.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/PostsStore.h"
#include "Ledger/SchedulerLog.h"
#include "PostChannels.h"
#include "PostKey.h"
#include "Publishing/Litterbox.h"
#include "Publishing/PostMayExist.h"
#include "Publishing/PublishState.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "Reconciler.h"
#include "ReelFile.h"
#include "State/AppState.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace {

using Channel = PublishJob::Channel;
using PostsByChannel = QHash<QString, QList<Reconciler::RemotePost>>;

constexpr qint64 sameSlotSeconds = 60;

bool isWrittenOrUnchanged(const LedgerFile::Outcome &outcome)
{
    return outcome.kind == LedgerFile::Outcome::Kind::written || outcome.kind == LedgerFile::Outcome::Kind::unchanged;
}

QString lastErrorText(PublishErrorCode code)
{
    switch (code) {
    case PublishErrorCode::uploadFailed:
        return QStringLiteral("The video upload failed.");
    case PublishErrorCode::notConnected:
        return QStringLiteral("Buffer or your account isn't connected.");
    case PublishErrorCode::network:
        return QStringLiteral("Couldn't reach Buffer or the video host.");
    case PublishErrorCode::bufferRejected:
    case PublishErrorCode::hostingNotSetUp:
    case PublishErrorCode::invalidJob:
        break;
    }
    return QStringLiteral("Buffer refused the post.");
}

bool endsLoop(PublishErrorCode code)
{
    return code == PublishErrorCode::network || code == PublishErrorCode::notConnected ||
           code == PublishErrorCode::hostingNotSetUp;
}

// The working state of one pass.
class Pass
{
public:
    explicit Pass(const SchedulerEnv &env) : m_env(env) {}

    SchedulerStatus run();

private:
    void log(const QString &text) const
    {
        SchedulerLog::append(u'[' + m_env.source + QStringLiteral("] ") + text, m_env.stateRoot);
    }
    QString schedulePath() const { return m_env.stateRoot + QStringLiteral("/schedule.json"); }
    SchedulerStatus finish()
    {
        m_status.save(m_env.stateRoot); // a failed write keeps the previous file whole
        return m_status;
    }
    // Ends the pass before anything is read from or sent to Buffer.
    SchedulerStatus stop(const QString &gate, const QString &logLine);
    // Ends a pass asked to stop: the items not reached wait for the next.
    SchedulerStatus halt();
    bool stopping() const { return m_env.pace->stopped(); }
    void correctOnce();
    void readBuffer();
    void cleanDeletedPosts(const ReconcileReport &report);
    void releaseLedgerMedia();
    void releaseUploads();
    void channelStatus();
    void waitingItems();
    void fillUpcoming();
    void draftLoop();
    // False when the loop must end.
    bool post(const QString &key);
    bool reel(const QString &key);
    // What became of a draft Buffer made, for the loop.
    enum class Next { goOn, nextKey, endLoop };
    Next record(const QString &key, const Channel &channel, const QString &postID,
                const std::optional<QString> &mediaURL);
    // Approved and not re-rendering: the item may still get drafts.
    bool stillWanted(const QString &key) const;
    // The one draft in the channel's queue that no ledger entry holds and
    // whose text is `text`: left by a pass stopped between Buffer's answer
    // and its record. None when there is none, or several (logged).
    std::optional<QString> orphanDraft(const QString &key, const Channel &channel, const QString &text);
    // Records `orphanDraft` as the item's draft when there is one; none
    // when there is none.
    std::optional<Next> adopt(const QString &key, const Channel &channel, const QString &text);
    // False when the loop must end.
    bool fail(const QString &key, const Channel &channel, const PublishFailure &failure);
    bool rateLimited(const PublishFailure &failure);
    int countDrafts() const;
    // The items on disk that wait for a draft, held ones among them: a
    // pass that ends before an item's other channels are reached leaves
    // them waiting.
    int countWaiting(const ReelLedger &ledger) const;

    const SchedulerEnv &m_env;
    AutoScheduleSettings m_settings;
    std::optional<QString> m_pausedBecause; // why the pass is paused though the user did not pause it
    SchedulerStatus m_status;
    QList<Channel> m_targets;
    QStringList m_targetIDs;
    QHash<QString, Channel> m_byID;
    PostsByChannel m_remote;
    QSet<QString> m_sentComplete;
    QMap<QString, QDateTime> m_cutoffs;
    std::optional<QString> m_readFailure;
    ReelLedger m_ledger;
    QHash<QString, QList<QDateTime>> m_taken;
    QStringList m_present;
};

SchedulerStatus Pass::run()
{
    using KVSupport::DamagedFile::unreadableSentence;
    m_status.lastRun = m_env.now;
    m_status.source = m_env.source;
    // A damaged settings.json or reels.json could make the pass post to
    // networks the user switched off, or draft reels again that already
    // have drafts: nothing is read or sent until it is mended.
    if (!m_env.unreadableFiles.isEmpty()) {
        for (const QString &file : m_env.unreadableFiles)
            m_status.errors.append(unreadableSentence(file));
        return stop(m_status.errors.first(), QStringLiteral("skip: ") +
                                                 m_env.unreadableFiles.join(QStringLiteral(", ")) +
                                                 QStringLiteral(" can't be read"));
    }
    const LedgerFile::Loaded ledger = LedgerFile::read(m_env.stateRoot);
    if (ledger.state == LedgerFile::Loaded::State::unreadable) {
        m_status.errors.append(unreadableSentence(QStringLiteral("reels.json")));
        return stop(m_status.errors.first(), QStringLiteral("skip: reels.json can't be read (") + ledger.error + u')');
    }
    // Unreadable settings are no choice of the user's: the pass holds back
    // as if paused rather than send on the defaults.
    const AutoScheduleSettings::Read settings = AutoScheduleSettings::read(m_env.stateRoot);
    m_settings = settings.settings;
    if (settings.unreadable) {
        m_settings.enabled = false;
        m_pausedBecause = unreadableSentence(QStringLiteral("autoschedule.json")) +
                          QStringLiteral(" Sending approved reels to Buffer is paused until then.");
        log(QStringLiteral("paused: autoschedule.json can't be read (") + settings.error + u')');
    }
    correctOnce();

    m_targets = PublishChannel::targetChannels(m_env.channels, m_env.settings);
    for (const Channel &channel : std::as_const(m_targets))
        if (!m_targetIDs.contains(channel.id)) // a shared id gets one draft per item
            m_targetIDs.append(channel.id);
    for (const Channel &channel : m_env.channels)
        if (!m_byID.contains(channel.id))
            m_byID.insert(channel.id, channel);

    if (m_env.channels.isEmpty()) {
        m_status.gate = QStringLiteral("Buffer isn't connected (Settings → Buffer).");
        m_status.waiting = LedgerFile::load(m_env.stateRoot).waiting({}).size();
        log(QStringLiteral("skip: no channels"));
        return finish();
    }

    readBuffer();
    if (stopping())
        return halt();

    const ReconcileReport report =
        LedgerFile::mutate(m_env.stateRoot, [&](ReelLedger &ledger) {
            return Reconciler::reconcile(ledger, m_remote, m_sentComplete, m_env.now, [](const QDateTime &date) {
                return QLocale::system().toString(date.toLocalTime().date(), QStringLiteral("d MMM"));
            });
        }).value;
    m_status.postedFound = report.posted.size();
    m_status.deletedFound = report.deleted.size();
    cleanDeletedPosts(report);

    if (!m_env.transport->isTemporaryHosting()) {
        releaseLedgerMedia();
        releaseUploads();
    }
    if (report != ReconcileReport{})
        log(QStringLiteral("reconciled: posted %1, deleted %2, failed %3")
                .arg(report.posted.size())
                .arg(report.deleted.size())
                .arg(report.failed.size()));

    m_ledger = LedgerFile::load(m_env.stateRoot);
    channelStatus();
    waitingItems();

    if (!m_settings.enabled) {
        m_status.gate = m_pausedBecause.value_or(QStringLiteral("Sending approved reels to Buffer is paused."));
        fillUpcoming();
        return finish();
    }
    if (const std::optional<PublishErrorCode> code = m_env.transport->preflight()) {
        m_status.gate = *code == PublishErrorCode::hostingNotSetUp
                            ? QStringLiteral("Video hosting isn't set up yet.")
                            : QStringLiteral("Buffer isn't connected. Connect it in Settings.");
        fillUpcoming();
        log(QStringLiteral("skip: preflight ") + rawValue(*code));
        return finish();
    }

    draftLoop();
    if (stopping())
        return halt();

    m_status.drafts = countDrafts();
    m_status.waiting = countWaiting(LedgerFile::load(m_env.stateRoot));
    fillUpcoming();
    log(QStringLiteral("pass done: drafts %1, waiting %2").arg(*m_status.drafts).arg(m_status.waiting));
    return finish();
}

SchedulerStatus Pass::halt()
{
    m_status.drafts = countDrafts();
    m_status.waiting = countWaiting(LedgerFile::load(m_env.stateRoot));
    fillUpcoming();
    log(QStringLiteral("pass stopped: drafts %1, waiting %2").arg(*m_status.drafts).arg(m_status.waiting));
    return finish();
}

SchedulerStatus Pass::stop(const QString &gate, const QString &logLine)
{
    m_status.gate = gate;
    m_status.waiting = LedgerFile::load(m_env.stateRoot).waiting({}).size();
    log(logLine);
    return finish();
}

void Pass::correctOnce()
{
    const QString marker = m_env.stateRoot + QStringLiteral("/.buffer-drafts-v2");
    // A ledger that can't be read is never corrected, only left alone: the
    // correction waits for one that reads.
    if (QFile::exists(marker) || LedgerFile::read(m_env.stateRoot).state == LedgerFile::Loaded::State::unreadable)
        return;
    const LedgerFile::Outcome outcome =
        LedgerFile::mutate(m_env.stateRoot, [](ReelLedger &ledger) {
            // Looked through without changing: the ledger is shared with
            // the one every reader holds, and a change to any entry copies
            // all of them, which a large ledger with nothing to correct
            // need not pay for.
            QStringList corrected;
            for (auto entry = ledger.reels.cbegin(); entry != ledger.reels.cend(); ++entry) {
                if (entry->review == ReviewState::approved && !entry->hasLivePosts() && entry->failures >= 1)
                    corrected.append(entry.key());
            }
            for (const QString &key : std::as_const(corrected)) {
                ReelEntry &entry = ledger.reels[key];
                entry.failures = 0;
                entry.lastError.reset();
                entry.posts.removeIf(
                    [](const auto &post) { return post.value().status == ChannelPost::Status::failed; });
            }
        }).outcome;
    // A correction that was not saved runs again in the next pass.
    if (!isWrittenOrUnchanged(outcome))
        return;
    // A state file like the others: private, written whole.
    if (const std::optional<KVSupport::PrivateFile::Error> error = AppState::writePrivate({}, marker))
        log(QStringLiteral("couldn't write .buffer-drafts-v2: ") + error->message);
}

void Pass::readBuffer()
{
    const ReelLedger ledger = LedgerFile::load(m_env.stateRoot);
    QStringList ids;
    for (const Channel &channel : m_env.channels) {
        ids.append(channel.id);
        if (const std::optional<QDateTime> cutoff = Reconciler::sentCutoff(ledger, channel.id))
            m_cutoffs.insert(channel.id, *cutoff);
    }
    const auto snapshot = m_env.queueSource->snapshot(ids, m_cutoffs);
    // A read cut short by a stop is no failure of Buffer's.
    if (!snapshot && stopping())
        return;
    if (!snapshot) {
        m_readFailure = snapshot.error().message;
        m_status.errors.append(*m_readFailure);
        log(QStringLiteral("buffer read failed: ") + *m_readFailure);
        return;
    }
    for (const Channel &channel : m_env.channels) {
        QList<Reconciler::RemotePost> posts;
        for (const Reconciler::RemotePost &post : snapshot->posts)
            if (post.channelID == channel.id)
                posts.append(post);
        m_remote.insert(channel.id, posts);
    }
    m_sentComplete = snapshot->sentComplete;
    QStringList incomplete;
    for (const Channel &channel : m_env.channels)
        if (m_cutoffs.contains(channel.id) && !m_sentComplete.contains(channel.id))
            incomplete.append(channel.name);
    if (!incomplete.isEmpty())
        log(QStringLiteral("sent read incomplete for ") + incomplete.join(QStringLiteral(", ")) +
            QStringLiteral("; missing posts left as scheduled"));
}

void Pass::cleanDeletedPosts(const ReconcileReport &report)
{
    if (report.deletedPostIDs.isEmpty())
        return;
    PublishState::Loaded loaded = PublishState::load(schedulePath());
    // Nothing in a file that does not decode can be cleaned, and writing the
    // empty state over it would lose the publish queue's records.
    if (loaded.reading == PublishState::Reading::undecodable) {
        log(QStringLiteral("schedule.json does not decode; deleted posts left in it"));
        return;
    }
    const QSet<QString> deleted(report.deletedPostIDs.begin(), report.deletedPostIDs.end());
    for (auto job = loaded.state.posted.begin(); job != loaded.state.posted.end();) {
        job->removeIf([&](const auto &record) { return deleted.contains(record.value().postId); });
        job = job->isEmpty() ? loaded.state.posted.erase(job) : std::next(job);
    }
    loaded.state.save(schedulePath());
}

void Pass::releaseLedgerMedia()
{
    for (const QString &url : HostedMedia::releasable(LedgerFile::load(m_env.stateRoot))) {
        if (!m_env.transport->releaseVideo(url))
            continue;
        LedgerFile::mutate(m_env.stateRoot, [&](ReelLedger &ledger) { HostedMedia::markReleased(ledger, url); });
    }
}

void Pass::releaseUploads()
{
    QSet<QString> sent;
    for (const QList<Reconciler::RemotePost> &posts : std::as_const(m_remote))
        for (const Reconciler::RemotePost &post : posts)
            if (post.isSent())
                sent.insert(post.id);
    if (sent.isEmpty())
        return;
    PublishState::Loaded loaded = PublishState::load(schedulePath());
    if (loaded.reading != PublishState::Reading::decoded)
        return;
    bool removed = false;
    for (auto upload = loaded.state.uploads.begin(); upload != loaded.state.uploads.end();) {
        QStringList postIDs;
        if (!Litterbox::isHostedURL(upload->url))
            for (auto job = loaded.state.posted.cbegin(); job != loaded.state.posted.cend(); ++job)
                if (job.key().startsWith(upload.key()))
                    for (const PublishState::Posted &record : job.value())
                        postIDs.append(record.postId);
        const bool allSent = !postIDs.isEmpty() && std::all_of(postIDs.begin(), postIDs.end(),
                                                               [&](const QString &id) { return sent.contains(id); });
        if (allSent && m_env.transport->releaseVideo(upload->url)) {
            upload = loaded.state.uploads.erase(upload);
            removed = true;
        } else {
            ++upload;
        }
    }
    if (removed)
        loaded.state.save(schedulePath());
}

void Pass::channelStatus()
{
    for (const Channel &channel : m_env.channels) {
        QList<QDateTime> taken;
        qint64 queued = 0;
        QSet<QString> known;
        const bool verified = m_remote.contains(channel.id);
        if (verified) {
            for (const Reconciler::RemotePost &post : m_remote.value(channel.id)) {
                known.insert(post.id);
                if (!post.isQueued())
                    continue;
                ++queued;
                if (post.dueAt)
                    taken.append(*post.dueAt);
            }
        }
        for (const ReelEntry &entry : std::as_const(m_ledger.reels)) {
            const auto post = entry.posts.constFind(channel.id);
            if (post == entry.posts.cend() || post->status != ChannelPost::Status::scheduled ||
                post->dueAt <= m_env.now)
                continue;
            if (verified && known.contains(post->postId.value_or(QString())))
                continue;
            ++queued;
            taken.append(post->dueAt);
        }
        m_taken.insert(channel.id, taken);
        SchedulerStatus::Channel row{channel.id,
                                     channel.name,
                                     channel.service,
                                     queued,
                                     m_settings.queueLimit,
                                     verified,
                                     m_targetIDs.contains(channel.id)};
        if (!verified)
            row.error = m_readFailure;
        m_status.channels.append(row);
    }
}

void Pass::waitingItems()
{
    QStringList missing;
    QMap<QString, QStringList> unreadable; // posts file → its keys
    for (const QString &key : m_ledger.waiting(m_targetIDs)) {
        if (AutoScheduler::isOnDisk(key, m_env))
            m_present.append(key);
        else if (const std::optional<QString> file = AutoScheduler::unreadablePostsFile(key, m_env.workspace))
            unreadable[*file].append(key);
        else
            missing.append(key);
    }
    m_status.waiting = countWaiting(m_ledger);
    for (auto file = unreadable.cbegin(); file != unreadable.cend(); ++file) {
        m_status.errors.append(KVSupport::DamagedFile::unreadableSentence(file.key()));
        log(QStringLiteral("posts file can't be read: ") + file.key() + QStringLiteral(" (") +
            file->join(QStringLiteral(", ")) + u')');
    }
    if (missing.isEmpty())
        return;
    m_status.errors.append(QString::number(missing.size()) + QStringLiteral(" approved reel") +
                           (missing.size() == 1 ? QString() : QStringLiteral("s")) +
                           QStringLiteral(" can't go to Buffer: the file is no longer on this computer (offloaded or "
                                          "deleted). Restore or re-render to schedule."));
    log(QStringLiteral("missing local files: ") + missing.join(QStringLiteral(", ")));
}

void Pass::fillUpcoming()
{
    QList<SchedulerStatus::Upcoming> upcoming;
    const ReelLedger ledger = LedgerFile::load(m_env.stateRoot);
    for (auto entry = ledger.reels.cbegin(); entry != ledger.reels.cend(); ++entry)
        for (auto post = entry->posts.cbegin(); post != entry->posts.cend(); ++post)
            if (post->status == ChannelPost::Status::scheduled && post->dueAt > m_env.now)
                upcoming.append({entry.key(), post.key(), post->dueAt});
    for (const Channel &channel : m_env.channels) {
        for (const QDateTime &time : m_taken.value(channel.id)) {
            const bool known = std::any_of(upcoming.cbegin(), upcoming.cend(), [&](const auto &item) {
                return item.channelID == channel.id && std::abs(item.dueAt.secsTo(time)) < sameSlotSeconds;
            });
            if (!known)
                upcoming.append({std::nullopt, channel.id, time});
        }
    }
    std::stable_sort(upcoming.begin(), upcoming.end(), [](const auto &a, const auto &b) { return a.dueAt < b.dueAt; });
    m_status.upcoming = upcoming;
}

void Pass::draftLoop()
{
    for (const QString &key : std::as_const(m_present))
        if (stopping() || !(PostKey::isPost(key) ? post(key) : reel(key)))
            return;
}

bool Pass::post(const QString &key)
{
    const std::optional<PostKey::Parts> parts = PostKey::parse(key);
    const std::optional<SocialPost> socialPost = PostsStore::post(key, m_env.workspace);
    if (!parts || !socialPost)
        return true;
    QList<PostChannels::Channel> pairs;
    for (const Channel &channel : std::as_const(m_targets))
        pairs.append({channel.id, channel.service});
    const QStringList accepting = PostChannels::targets(*socialPost, pairs);
    std::optional<QString> imageURL;
    for (const QString &id : m_ledger.channelsNeeding(key, m_targetIDs)) {
        if (!accepting.contains(id) || !m_byID.contains(id) || !m_remote.contains(id))
            continue;
        if (!stillWanted(key))
            return true;
        const Channel channel = m_byID.value(id);
        const QString text = AutoScheduler::cleanCaption(socialPost->text(channel.service));
        if (const std::optional<Next> adopted = adopt(key, channel, text)) {
            if (*adopted != Next::goOn)
                return *adopted == Next::nextKey;
            continue;
        }
        if (!imageURL) {
            if (const std::optional<QString> image = PostsStore::image(*socialPost, parts->stem, m_env.workspace)) {
                const Published<QString> uploaded = m_env.transport->uploadImage(*image);
                if (!uploaded) {
                    if (!fail(key, channel, uploaded.error()))
                        return false;
                    continue;
                }
                imageURL = *uploaded;
            }
        }
        const Published<QString> draft = m_env.transport->createPostDraft(
            text, id, imageURL, URLSessionPublisherTransport::postMetadata(channel.service));
        if (!draft) {
            if (!fail(key, channel, draft.error()))
                return false;
            continue;
        }
        const Next next = record(key, channel, *draft, imageURL);
        if (next != Next::goOn)
            return next == Next::nextKey;
    }
    return true;
}

bool Pass::reel(const QString &key)
{
    const std::optional<QString> video = AutoScheduler::reelFile(key, m_env.workspace);
    if (!video)
        return true;
    for (const QString &id : m_ledger.channelsNeeding(key, m_targetIDs)) {
        if (!m_byID.contains(id) || !m_remote.contains(id))
            continue;
        if (!stillWanted(key))
            return true;
        const Channel channel = m_byID.value(id);
        const QString caption = AutoScheduler::cleanCaption(AutoScheduler::rawCaption(*video, m_env.workspace));
        if (const std::optional<Next> adopted = adopt(key, channel, caption)) {
            if (*adopted != Next::goOn)
                return *adopted == Next::nextKey;
            continue;
        }
        const std::optional<QJsonObject> metadata =
            URLSessionPublisherTransport::metadata(channel.service, ReelFile::title(*video));
        std::optional<QString> videoURL;
        Published<QString> draft = m_env.transport->createDraft(caption, id, std::nullopt, metadata);
        // Only a refusal means Buffer wants the video; after a lost answer
        // nothing is sent again.
        if (!draft && draft.error().code == PublishErrorCode::bufferRejected && !draft.error().mayExist) {
            const Published<QString> uploaded = m_env.transport->upload(*video);
            if (!uploaded) {
                if (!fail(key, channel, uploaded.error()))
                    return false;
                continue;
            }
            videoURL = *uploaded;
            draft = m_env.transport->createDraft(caption, id, videoURL, metadata);
            // A copy Buffer refused is used by nothing; after any other
            // failure Buffer may still hold a draft that points to it.
            const bool refused = !draft && (draft.error().code == PublishErrorCode::bufferRejected ||
                                            draft.error().code == PublishErrorCode::invalidJob);
            if (refused && !m_env.transport->isTemporaryHosting())
                m_env.transport->releaseVideo(*videoURL);
        }
        if (!draft) {
            if (!fail(key, channel, draft.error()))
                return false;
            continue;
        }
        const Next next = record(key, channel, *draft, videoURL);
        if (next != Next::goOn)
            return next == Next::nextKey;
    }
    return true;
}

bool Pass::stillWanted(const QString &key) const
{
    const ReelEntry entry = LedgerFile::load(m_env.stateRoot).entry(key);
    return entry.review == ReviewState::approved && !entry.rerenderingSince;
}

Pass::Next Pass::record(const QString &key, const Channel &channel, const QString &postID,
                        const std::optional<QString> &mediaURL)
{
    bool wanted = true;
    const LedgerFile::Outcome outcome =
        LedgerFile::mutate(m_env.stateRoot, [&](ReelLedger &ledger) {
            // Rejected (or sent to re-render) while its draft was made:
            // the draft must not bring the item back.
            const auto entry = ledger.reels.find(key);
            wanted = entry != ledger.reels.end() && entry->review == ReviewState::approved && !entry->rerenderingSince;
            if (!wanted)
                return;
            ChannelPost post;
            post.postId = postID;
            post.dueAt = m_env.now;
            post.status = ChannelPost::Status::draft;
            post.verified = true;
            post.createdAt = m_env.now;
            post.videoURL = mediaURL;
            entry->posts.insert(channel.id, post);
            entry->lastError.reset();
            entry->failures = 0;
        }).outcome;
    if (!isWrittenOrUnchanged(outcome)) {
        // Going on would create drafts the ledger never learns of, and the
        // next pass would create them again.
        const QString line = QStringLiteral("draft %1 on %2 created in Buffer as %3 but not recorded: %4")
                                 .arg(key, channel.name, postID, outcome.sentence);
        m_status.errors.append(line);
        log(line);
        return Next::endLoop;
    }
    if (!wanted) {
        const QString line =
            QStringLiteral("draft %1 on %2 created in Buffer as %3 but not recorded: the item is no longer approved; "
                           "delete the draft in Buffer")
                .arg(key, channel.name, postID);
        m_status.errors.append(line);
        log(line);
        return Next::nextKey;
    }
    log(QStringLiteral("draft ") + key + QStringLiteral(" on ") + channel.name);
    m_env.pace->pause();
    return stopping() ? Next::endLoop : Next::goOn;
}

std::optional<QString> Pass::orphanDraft(const QString &key, const Channel &channel, const QString &text)
{
    QSet<QString> held;
    for (const ReelEntry &entry : LedgerFile::load(m_env.stateRoot).reels)
        for (const ChannelPost &post : entry.posts)
            if (post.postId)
                held.insert(*post.postId);
    QSet<QString> unheld;
    for (const Reconciler::RemotePost &post : m_remote.value(channel.id))
        if (post.isDraft() && !held.contains(post.id))
            unheld.insert(post.id);
    // Texts are read only when there is a draft to tell apart.
    if (unheld.isEmpty())
        return std::nullopt;
    const auto queue = m_env.queueSource->channelQueue(channel.id);
    if (!queue) {
        log(QStringLiteral("drafts of %1 can't be compared with %2: %3").arg(channel.name, key, queue.error().message));
        return std::nullopt;
    }
    QStringList matching;
    for (const Reconciler::RemotePost &post : *queue)
        if (post.channelID == channel.id && unheld.contains(post.id) && post.isDraft() &&
            URLSessionPublisherTransport::sameText(post.text, text))
            matching.append(post.id);
    if (matching.size() > 1)
        log(QStringLiteral("%1 drafts in Buffer on %2 match %3 and none is recorded; none adopted")
                .arg(matching.size())
                .arg(channel.name, key));
    if (matching.size() != 1)
        return std::nullopt;
    if (!URLSessionPublisherTransport::isKeepableID(matching.first())) {
        log(QStringLiteral("a draft in Buffer on %1 matches %2 but its id can't be kept exactly; not adopted")
                .arg(channel.name, key));
        return std::nullopt;
    }
    return matching.first();
}

std::optional<Pass::Next> Pass::adopt(const QString &key, const Channel &channel, const QString &text)
{
    const std::optional<QString> orphan = orphanDraft(key, channel, text);
    if (!orphan)
        return std::nullopt;
    log(QStringLiteral("adopting draft %1 in Buffer for %2 on %3").arg(*orphan, key, channel.name));
    return record(key, channel, *orphan, std::nullopt);
}

bool Pass::rateLimited(const PublishFailure &failure)
{
    if (!failure.bufferMessage || !failure.bufferMessage->contains(u"too many requests", Qt::CaseInsensitive))
        return false;
    URLSessionPublisherTransport::resetLastBufferMessage();
    m_status.errors.append(QStringLiteral("Buffer rate limit: continuing on the next run"));
    log(QStringLiteral("buffer rate limit hit; stopping this pass"));
    return true;
}

bool Pass::fail(const QString &key, const Channel &channel, const PublishFailure &failure)
{
    // An upload or read cut short by a stop is no failure of the item's: it
    // waits for the next pass as it is.
    if (stopping() && failure.code == PublishErrorCode::network && !failure.mayExist)
        return false;
    if (failure.mayExist) {
        // The item gets no new drafts in later passes until the user has
        // looked. When Buffer answered and only the post it made can't be
        // kept (its id) or told apart, the item's other channels and the
        // other items go on in this pass; otherwise the pass ends, as Buffer
        // is not answering as it should.
        const LedgerFile::Outcome recorded = PostMayExist::record(m_env.stateRoot, key, channel.id, {}, m_env.now);
        URLSessionPublisherTransport::resetLastBufferMessage();
        m_status.errors.append(key + QStringLiteral(" → ") + channel.name + QStringLiteral(": ") + mayExistSentence);
        log(QStringLiteral("failed ") + key + QStringLiteral(" on ") + channel.name + QStringLiteral(": ") +
            failure.reason() + QStringLiteral("; it may hold the draft") +
            (isWrittenOrUnchanged(recorded) ? QString()
                                            : QStringLiteral(" (not recorded: ") + recorded.sentence + u')'));
        return failure.bufferAnswered && isWrittenOrUnchanged(recorded);
    }
    if (rateLimited(failure))
        return false;
    const QString message =
        failure.serverStatus ? failure.reason() + QStringLiteral(" and made nothing.") : lastErrorText(failure.code);
    LedgerFile::mutate(m_env.stateRoot, [&](ReelLedger &ledger) { ledger.countFailure(key, message); });
    // Buffer's words come with the failed call itself; the shared slot is
    // only cleared, as another thread may have written it meanwhile.
    const QString detail = failure.bufferMessage ? QStringLiteral(" (") + *failure.bufferMessage + u')' : QString();
    URLSessionPublisherTransport::resetLastBufferMessage();
    const QString reason = failure.reason();
    m_status.errors.append(key + QStringLiteral(" → ") + channel.name + QStringLiteral(": ") + reason);
    log(QStringLiteral("failed ") + key + QStringLiteral(" on ") + channel.name + QStringLiteral(": ") + reason +
        detail);
    return !endsLoop(failure.code);
}

int Pass::countDrafts() const
{
    QSet<QString> keys;
    for (const QString &id : m_targetIDs)
        for (const QString &key : LedgerFile::load(m_env.stateRoot).drafts(id))
            keys.insert(key);
    return keys.size();
}

int Pass::countWaiting(const ReelLedger &ledger) const
{
    const QStringList waiting = ledger.waitingOrHeld(m_targetIDs);
    return int(std::count_if(waiting.begin(), waiting.end(),
                             [&](const QString &key) { return AutoScheduler::isOnDisk(key, m_env); }));
}

} // namespace

SchedulerStatus AutoScheduler::runPass(const SchedulerEnv &env)
{
    return Pass(env).run();
}
