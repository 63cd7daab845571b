#include "Scheduler/DraftScheduling.h"

#include "DamagedFile.h"
#include "DateSkeleton.h"
#include "HostedMedia.h"
#include "InternetDate.h"
#include "Ledger/AutoScheduleSettings.h"
#include "Ledger/FileLock.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/PostsStore.h"
#include "Ledger/SchedulerLog.h"
#include "PostKey.h"
#include "Publishing/PostMayExist.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "Scheduler/AutoScheduler.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace DraftScheduling {

namespace {

using Channel = PublishJob::Channel;

constexpr qint64 earliestSeconds = 1200;
constexpr qint64 temporaryHostingHours = 60;
constexpr qint64 maxHorizonDays = 13;
const QString arrow = QStringLiteral(" → ");
const QString reelFileGone = QStringLiteral(
    "the reel file is no longer on this computer (offloaded or deleted). Restore or re-render it, then schedule again");

QHash<QString, Channel> channelTable(const QList<Channel> &channels)
{
    QHash<QString, Channel> table;
    for (const Channel &channel : channels)
        if (!table.contains(channel.id))
            table.insert(channel.id, channel);
    return table;
}

QString nameOf(const QHash<QString, Channel> &table, const QString &id)
{
    const auto channel = table.constFind(id);
    return channel == table.cend() ? id : channel->name;
}

QTimeZone zoneOf(const QMap<QString, PostingSchedule> &schedules, const QString &id)
{
    const auto schedule = schedules.constFind(id);
    return schedule == schedules.cend() ? QTimeZone::systemTimeZone() : schedule->timeZone;
}

qint64 atLeastOne(const std::optional<qint64> &value)
{
    return value ? std::max<qint64>(*value, 1) : 1;
}

bool isWrittenOrUnchanged(const LedgerFile::Outcome &outcome)
{
    return outcome.kind == LedgerFile::Outcome::Kind::written || outcome.kind == LedgerFile::Outcome::Kind::unchanged;
}

// Why nothing may be planned now: files the run's channels and settings
// come from that exist but can't be read.
QStringList unreadableSettings(const SchedulerEnv &env)
{
    QStringList sentences;
    for (const QString &file : env.unreadableFiles)
        sentences.append(KVSupport::DamagedFile::unreadableSentence(file));
    return sentences;
}

bool stopsRun(PublishErrorCode code)
{
    return code == PublishErrorCode::network || code == PublishErrorCode::notConnected ||
           code == PublishErrorCode::hostingNotSetUp;
}

// One confirm run: the assignments one after another under scheduler.lock.
class Run
{
public:
    Run(const SchedulerEnv &env, const Clock &clock) : m_env(env), m_clock(clock) {}

    Outcome run(const QList<ScheduleAssignment> &assignments);

private:
    // The per-assignment values every line needs.
    struct Item
    {
        const ScheduleAssignment &assignment;
        Channel channel;
        QString title;
        QTimeZone zone;
        QString when;
        QString postID; // the draft's Buffer id
    };
    // What became of the Buffer write.
    enum class Next { goOn, stop };

    void log(const QString &text) const
    {
        SchedulerLog::append(QStringLiteral("[schedule-drafts] ") + text, m_env.stateRoot);
    }
    std::optional<QString> skipReason(Item &item) const;
    Next send(const Item &item);
    Next post(const Item &item);
    Next reel(const Item &item);
    Next succeed(const Item &item, const PublisherTransport::ScheduledPost &scheduled,
                 const std::optional<QString> &mediaURL, const std::optional<QString> &oldVideoURL);
    Next fail(const Item &item, const PublishFailure &failure, bool withDetail);
    void skip(const Item &item, const QString &reason);
    std::optional<ChannelPost> draftRecord(const Item &item) const
    {
        const ReelEntry entry = LedgerFile::load(m_env.stateRoot).entry(item.assignment.reelKey);
        const auto post = entry.posts.constFind(item.assignment.channelID);
        if (post == entry.posts.cend())
            return std::nullopt;
        return *post;
    }

    const SchedulerEnv &m_env;
    const Clock &m_clock;
    Outcome m_outcome;
    qint64 m_perDay = 2;
    qint64 m_queueLimit = 10;
    QHash<QString, Channel> m_channels;
    QMap<QString, PostingSchedule> m_schedules;
};

Outcome Run::run(const QList<ScheduleAssignment> &assignments)
{
    const FileLock lock = FileLock::tryLock(m_env.stateRoot + QStringLiteral("/scheduler.lock"));
    if (!lock)
        return Outcome{0, {lockedLine}};
    // Nothing is sent while the settings or the ledger can't be read: a
    // scheduled post the ledger can't record would be posted unknown to it.
    QStringList unreadable = unreadableSettings(m_env);
    if (LedgerFile::read(m_env.stateRoot).state == LedgerFile::Loaded::State::unreadable)
        unreadable.append(KVSupport::DamagedFile::unreadableSentence(QStringLiteral("reels.json")));
    if (!unreadable.isEmpty()) {
        for (const QString &sentence : std::as_const(unreadable))
            log(QStringLiteral("skip: ") + sentence);
        return Outcome{0, unreadable};
    }
    if (const std::optional<PublishErrorCode> code = m_env.transport->preflight()) {
        return Outcome{0,
                       {*code == PublishErrorCode::hostingNotSetUp
                            ? QStringLiteral("Video hosting isn't set up yet.")
                            : QStringLiteral("Buffer isn't connected. Connect it in Settings.")}};
    }
    const AutoScheduleSettings settings = AutoScheduleSettings::load(m_env.stateRoot);
    m_queueLimit = settings.queueLimit;
    // Hand-edited per-day values may be huge; their sum stays in range.
    const qint64 reels = atLeastOne(settings.postsPerDay);
    const qint64 posts = atLeastOne(settings.textPostsPerDay);
    m_perDay = reels > std::numeric_limits<qint64>::max() - posts ? std::numeric_limits<qint64>::max() : reels + posts;
    m_channels = channelTable(m_env.channels);
    QStringList ids;
    for (const ScheduleAssignment &assignment : assignments)
        if (!ids.contains(assignment.channelID))
            ids.append(assignment.channelID);
    m_schedules = m_env.queueSource->postingSchedules(ids);

    for (const ScheduleAssignment &assignment : assignments) {
        if (!m_channels.contains(assignment.channelID))
            continue;
        Item item{assignment,
                  m_channels.value(assignment.channelID),
                  AutoScheduler::title(assignment.reelKey, m_env),
                  zoneOf(m_schedules, assignment.channelID),
                  {},
                  {}};
        item.when = shortDate(assignment.dueAt, item.zone);
        if (const std::optional<QString> reason = skipReason(item)) {
            skip(item, *reason);
            continue;
        }
        if (send(item) == Next::stop)
            break;
    }
    return m_outcome;
}

std::optional<QString> Run::skipReason(Item &item) const
{
    const ScheduleAssignment &assignment = item.assignment;
    const std::optional<ChannelPost> record = draftRecord(item);
    if (!record || record->status != ChannelPost::Status::draft || !record->postId)
        return QStringLiteral("no longer a draft");
    item.postID = *record->postId;
    if (assignment.dueAt <= m_clock().addSecs(earliestSeconds))
        return item.when + QStringLiteral(" is too close or past");
    const auto snapshot = m_env.queueSource->snapshot({assignment.channelID}, {});
    if (!snapshot)
        return QStringLiteral("couldn't re-check Buffer (") + snapshot.error().message + u')';
    QList<QDateTime> taken;
    for (const Reconciler::RemotePost &post : snapshot->posts)
        if (post.channelID == assignment.channelID && post.isQueued() && post.dueAt)
            taken.append(*post.dueAt);
    if (!DraftPlanner::isFree(assignment.dueAt, taken, m_perDay, item.zone))
        return item.when + QStringLiteral(" is now taken in Buffer");
    const QDateTime now = m_clock();
    const qint64 ahead = std::count_if(taken.cbegin(), taken.cend(), [&](const QDateTime &due) { return due > now; });
    if (ahead >= m_queueLimit)
        return QStringLiteral("queue limit reached");
    return std::nullopt;
}

Run::Next Run::send(const Item &item)
{
    return PostKey::isPost(item.assignment.reelKey) ? post(item) : reel(item);
}

Run::Next Run::post(const Item &item)
{
    const QString &key = item.assignment.reelKey;
    const std::optional<PostKey::Parts> parts = PostKey::parse(key);
    const std::optional<SocialPost> socialPost = PostsStore::post(key, m_env.workspace);
    if (!parts || !socialPost) {
        skip(item, QStringLiteral("the post is gone"));
        return Next::goOn;
    }
    std::optional<QString> imageURL;
    if (const std::optional<ChannelPost> record = draftRecord(item))
        imageURL = record->videoURL;
    if (socialPost->hasImage()) {
        const std::optional<QString> image = PostsStore::image(*socialPost, parts->stem, m_env.workspace);
        if (!image) {
            skip(item, QStringLiteral("the post image is no longer on this computer"));
            return Next::goOn;
        }
        if (!imageURL) {
            const Published<QString> uploaded = m_env.transport->uploadImage(*image);
            if (!uploaded)
                return fail(item, uploaded.error(), false);
            imageURL = *uploaded;
        }
    }
    const QString &service = item.channel.service;
    const Published<PublisherTransport::ScheduledPost> scheduled = m_env.transport->schedulePostDraft(
        item.postID, AutoScheduler::cleanCaption(socialPost->text(service)), item.assignment.channelID,
        item.assignment.dueAt, imageURL, URLSessionPublisherTransport::postMetadata(service));
    if (!scheduled)
        return fail(item, scheduled.error(), false);
    return succeed(item, *scheduled, imageURL, std::nullopt);
}

Run::Next Run::reel(const Item &item)
{
    const std::optional<QString> video = AutoScheduler::reelFile(item.assignment.reelKey, m_env.workspace);
    if (!video || !QFileInfo(*video).isFile()) {
        skip(item, reelFileGone);
        return Next::goOn;
    }
    std::optional<QString> oldVideoURL;
    if (const std::optional<ChannelPost> record = draftRecord(item))
        oldVideoURL = record->videoURL;
    const QString caption = AutoScheduler::cleanCaption(AutoScheduler::rawCaption(*video, m_env.workspace));
    const std::optional<QJsonObject> metadata =
        URLSessionPublisherTransport::metadata(item.channel.service, item.title);
    const Published<QString> uploaded = m_env.transport->upload(*video);
    if (!uploaded)
        return fail(item, uploaded.error(), true);
    const Published<PublisherTransport::ScheduledPost> scheduled = m_env.transport->scheduleDraft(
        item.postID, caption, item.assignment.channelID, item.assignment.dueAt, *uploaded, metadata);
    if (!scheduled) {
        // A copy Buffer refused is used by nothing; after any other failure
        // Buffer may still point to it.
        const PublishErrorCode code = scheduled.error().code;
        if ((code == PublishErrorCode::bufferRejected || code == PublishErrorCode::invalidJob) &&
            !m_env.transport->isTemporaryHosting())
            m_env.transport->releaseVideo(*uploaded);
        return fail(item, scheduled.error(), true);
    }
    return succeed(item, *scheduled, *uploaded, oldVideoURL);
}

Run::Next Run::succeed(const Item &item, const PublisherTransport::ScheduledPost &scheduled,
                       const std::optional<QString> &mediaURL, const std::optional<QString> &oldVideoURL)
{
    const QString &key = item.assignment.reelKey;
    const LedgerFile::Outcome recorded = LedgerFile::mutate(m_env.stateRoot, [&](ReelLedger &ledger) {
                                             ReelEntry entry = ledger.entry(key);
                                             ChannelPost post;
                                             post.postId = scheduled.id;
                                             post.dueAt = scheduled.dueAt.value_or(item.assignment.dueAt);
                                             post.status = ChannelPost::Status::scheduled;
                                             post.verified = scheduled.dueAt.has_value();
                                             post.createdAt = m_clock();
                                             post.videoURL = mediaURL;
                                             entry.posts.insert(item.assignment.channelID, post);
                                             entry.failures = 0;
                                             entry.lastError.reset();
                                             ledger.reels.insert(key, entry);
                                         }).outcome;
    const QString head = item.title + arrow + item.channel.name;
    const QString logHead = key + QStringLiteral(" on ") + item.channel.name;
    if (!isWrittenOrUnchanged(recorded)) {
        // Scheduled in Buffer but unknown here: going on would build on a
        // ledger that no longer matches Buffer. The next pass finds the post
        // by its id.
        m_outcome.lines.append(head + QStringLiteral(": scheduled in Buffer, but not recorded here (") +
                               recorded.sentence + u')');
        log(QStringLiteral("failed ") + logHead + QStringLiteral(": not recorded (") + recorded.sentence + u')');
        return Next::stop;
    }
    if (oldVideoURL && oldVideoURL != mediaURL && !m_env.transport->isTemporaryHosting() &&
        !HostedMedia::isCarried(LedgerFile::load(m_env.stateRoot), *oldVideoURL)) {
        if (m_env.transport->releaseVideo(*oldVideoURL))
            LedgerFile::mutate(m_env.stateRoot,
                               [&](ReelLedger &ledger) { HostedMedia::markReleased(ledger, *oldVideoURL); });
    }
    ++m_outcome.scheduled;
    QString line = head + QStringLiteral(", ") + item.when;
    QString logLine = QStringLiteral("scheduled ") + logHead + QStringLiteral(" for ") +
                      KVSupport::InternetDate::format(item.assignment.dueAt.toUTC());
    if (scheduled.leftoverDraftID) {
        line += QStringLiteral(" (the old draft is still in Buffer: delete it there)");
        logLine += QStringLiteral("; old draft ") + *scheduled.leftoverDraftID + QStringLiteral(" is still in Buffer");
    }
    m_outcome.lines.append(line);
    log(logLine);
    if (m_env.source != u"selftest")
        m_env.pace->pause();
    return Next::goOn;
}

Run::Next Run::fail(const Item &item, const PublishFailure &failure, bool withDetail)
{
    // Buffer's words come with the failed call itself; the shared slot is
    // only cleared, as another thread may have written it meanwhile.
    URLSessionPublisherTransport::resetLastBufferMessage();
    const QString &key = item.assignment.reelKey;
    if (failure.mayExist) {
        // The draft may be scheduled, or a new post made in its place: the
        // item is held back until the user has looked, and the run ends.
        const LedgerFile::Outcome recorded =
            PostMayExist::record(m_env.stateRoot, key, item.assignment.channelID, item.postID, m_clock());
        m_outcome.lines.append(item.title + arrow + item.channel.name + QStringLiteral(": ") + mayExistSentence);
        log(QStringLiteral("failed ") + key + QStringLiteral(" on ") + item.channel.name +
            QStringLiteral(": ") + failure.reason() +
            (isWrittenOrUnchanged(recorded) ? QString()
                                            : QStringLiteral(" (not recorded: ") + recorded.sentence + u')'));
        return Next::stop;
    }
    const QString code = rawValue(failure.code);
    LedgerFile::mutate(m_env.stateRoot, [&](ReelLedger &ledger) {
        ledger.countFailure(key, QStringLiteral("Scheduling in Buffer failed: ") + code);
    });
    const QString detail =
        withDetail && failure.bufferMessage ? QStringLiteral(" (") + *failure.bufferMessage + u')' : QString();
    const QString reason = failure.reason();
    m_outcome.lines.append(item.title + arrow + item.channel.name + QStringLiteral(": failed (") + reason + u')');
    log(QStringLiteral("failed ") + key + QStringLiteral(" on ") + item.channel.name + QStringLiteral(": ") + reason +
        detail);
    return stopsRun(failure.code) ? Next::stop : Next::goOn;
}

void Run::skip(const Item &item, const QString &reason)
{
    m_outcome.lines.append(item.title + arrow + item.channel.name + QStringLiteral(": skipped, ") + reason);
    log(QStringLiteral("skip ") + item.assignment.reelKey + QStringLiteral(" on ") + item.channel.name +
        QStringLiteral(": ") + reason);
}

} // namespace

QString shortDate(const QDateTime &date, const QTimeZone &zone)
{
    return DateSkeleton::format(date, QStringLiteral("EEEdMMMHHmm"), zone);
}

Preview preview(const SchedulerEnv &env)
{
    Preview result;
    if (const QStringList unreadable = unreadableSettings(env); !unreadable.isEmpty()) {
        result.notes = unreadable;
        result.blocked = true;
        return result;
    }
    const AutoScheduleSettings settings = AutoScheduleSettings::load(env.stateRoot);
    // Channels sharing an id are one channel, the first one's name: planned
    // twice, one draft would get two times.
    QList<Channel> targets;
    for (const Channel &channel : PublishChannel::targetChannels(env.channels, env.settings))
        if (std::none_of(targets.cbegin(), targets.cend(), [&](const Channel &kept) { return kept.id == channel.id; }))
            targets.append(channel);
    if (targets.isEmpty()) {
        result.notes = {QStringLiteral("No Buffer channels selected.")};
        result.blocked = true;
        return result;
    }
    QStringList ids;
    for (const Channel &channel : targets)
        ids.append(channel.id);
    const auto snapshot = env.queueSource->snapshot(ids, {});
    if (!snapshot) {
        result.notes = {QStringLiteral("Couldn't read Buffer: ") + snapshot.error().message +
                        QStringLiteral(" Nothing was planned.")};
        result.blocked = true;
        return result;
    }
    const QMap<QString, PostingSchedule> schedules = env.queueSource->postingSchedules(ids);
    const QHash<QString, Channel> names = channelTable(targets);
    const ReelLedger ledger = LedgerFile::load(env.stateRoot);

    QStringList keys;
    for (const Channel &channel : targets)
        for (const QString &key : ledger.drafts(channel.id))
            if (!keys.contains(key) && AutoScheduler::isOnDisk(key, env))
                keys.append(key);
    std::stable_sort(keys.begin(), keys.end(), [&](const QString &a, const QString &b) {
        const std::optional<QDateTime> at = ledger.entry(a).reviewedAt;
        const std::optional<QDateTime> bt = ledger.entry(b).reviewedAt;
        if (at != bt)
            return !at || (bt && *at < *bt);
        return a < b;
    });
    QList<DraftPlanner::Draft> drafts;
    for (const QString &key : std::as_const(keys)) {
        const ReelEntry entry = ledger.entry(key);
        QStringList on;
        for (const Channel &channel : targets) {
            const auto post = entry.posts.constFind(channel.id);
            if (post != entry.posts.cend() && post->status == ChannelPost::Status::draft)
                on.append(channel.id);
        }
        drafts.append({key, on});
    }

    QList<DraftChannel> channels;
    for (const Channel &channel : targets) {
        DraftChannel planned;
        planned.id = channel.id;
        if (schedules.contains(channel.id))
            planned.schedule = schedules.value(channel.id);
        for (const Reconciler::RemotePost &post : snapshot->posts)
            if (post.channelID == channel.id && post.isQueued() && post.dueAt)
                planned.scheduled.append(*post.dueAt);
        planned.perDay = settings.postsPerDay && *settings.postsPerDay >= 2 ? *settings.postsPerDay : 1;
        planned.queueLimit = settings.queueLimit;
        channels.append(planned);
    }
    QMap<QString, QList<QDateTime>> postTaken;
    for (auto entry = ledger.reels.cbegin(); entry != ledger.reels.cend(); ++entry) {
        if (!PostKey::isPost(entry.key()))
            continue;
        for (auto post = entry->posts.cbegin(); post != entry->posts.cend(); ++post)
            if (post->status == ChannelPost::Status::scheduled)
                postTaken[post.key()].append(post->dueAt);
    }

    const qint64 days =
        env.transport->isTemporaryHosting() ? 0 : std::clamp<qint64>(settings.horizonDays, 1, maxHorizonDays);
    const qint64 hours = days == 0 ? temporaryHostingHours : days * 24;
    const QDateTime earliest = env.now.addSecs(earliestSeconds);
    const QDateTime horizon = env.now.addSecs(hours * 3600);
    result.plan = DraftPlanner::planMixed(env.now, earliest, horizon, channels, drafts,
                                          atLeastOne(settings.textPostsPerDay), postTaken);

    for (const ScheduleAssignment &assignment : std::as_const(result.plan.assignments))
        result.rows.append(
            {assignment, AutoScheduler::title(assignment.reelKey, env), nameOf(names, assignment.channelID)});

    for (const QString &id : std::as_const(result.plan.unreadable))
        result.notes.append(QStringLiteral("Couldn't read the posting schedule for ") + nameOf(names, id) +
                            QStringLiteral(" in Buffer, so nothing is scheduled there. Check its posting times in "
                                           "Buffer."));
    QStringList limited(result.plan.limitReached.cbegin(), result.plan.limitReached.cend());
    std::sort(limited.begin(), limited.end());
    for (const QString &id : std::as_const(limited))
        result.notes.append(nameOf(names, id) + QStringLiteral(": queue limit (") +
                            QString::number(settings.queueLimit) + QStringLiteral(") reached."));
    const qint64 shownDays = days == 0 ? temporaryHostingHours / 24 : days;
    for (auto unplaced = result.plan.unplaced.cbegin(); unplaced != result.plan.unplaced.cend(); ++unplaced) {
        if (result.plan.limitReached.contains(unplaced.key()))
            continue;
        const qsizetype count = unplaced->size();
        result.notes.append(nameOf(names, unplaced.key()) + QStringLiteral(": ") + QString::number(count) +
                            QStringLiteral(" draft") + (count == 1 ? QString() : QStringLiteral("s")) +
                            QStringLiteral(" found no free slot in the next ") + QString::number(shownDays) +
                            QStringLiteral(" days."));
    }
    if (drafts.isEmpty())
        result.notes.append(QStringLiteral("No drafts waiting."));

    for (const DraftPlanner::Collision &group : DraftPlanner::collisions(snapshot->posts))
        result.collisions.append(nameOf(names, group.channelID) + QStringLiteral(", ") +
                                 shortDate(group.dueAt, zoneOf(schedules, group.channelID)) + QStringLiteral(": ") +
                                 QString::number(group.postIDs.size()) + QStringLiteral(" posts in the same slot"));
    return result;
}

Outcome confirm(const SchedulerEnv &env, const QList<ScheduleAssignment> &assignments, const Clock &clock)
{
    return Run(env, clock).run(assignments);
}

} // namespace DraftScheduling
