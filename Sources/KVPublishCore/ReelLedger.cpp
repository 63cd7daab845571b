#include "ReelLedger.h"

#include "TextOrder.h"

#include <algorithm>

namespace {

using Status = ChannelPost::Status;

// Oldest approval first (none counts as the distant past), then by key.
void sortByReview(QStringList &keys, const QMap<QString, ReelEntry> &reels)
{
    std::stable_sort(keys.begin(), keys.end(), [&reels](const QString &a, const QString &b) {
        const std::optional<QDateTime> &ta = reels.find(a)->reviewedAt;
        const std::optional<QDateTime> &tb = reels.find(b)->reviewedAt;
        if (ta != tb) {
            if (!ta)
                return true;
            if (!tb)
                return false;
            if (*ta != *tb)
                return *ta < *tb;
        }
        return TextOrder::less(a, b);
    });
}

void removeFailedPosts(ReelEntry &entry)
{
    entry.posts.removeIf([](const auto &item) { return !item.value().isLive(); });
}

} // namespace

QString ReelLedger::key(const QString &stem, const QString &file)
{
    return stem + u'/' + file;
}

ReelEntry ReelLedger::entry(const QString &key) const
{
    return reels.value(key);
}

void ReelLedger::approve(const QString &key, const QDateTime &now)
{
    ReelEntry e = entry(key);
    if (e.review == ReviewState::approved)
        return;
    e.review = ReviewState::approved;
    e.reviewedAt = now;
    e.failures = 0;
    e.lastError.reset();
    e.note.reset();
    reels.insert(key, e);
}

std::optional<ReviewError> ReelLedger::reject(const QString &key, const QDateTime &now)
{
    ReelEntry e = entry(key);
    if (e.hasLivePosts())
        return ReviewError::alreadyScheduled;
    e.review = ReviewState::rejected;
    e.reviewedAt = now;
    reels.insert(key, e);
    return std::nullopt;
}

std::optional<ReviewError> ReelLedger::undo(const QString &key)
{
    ReelEntry e = entry(key);
    if (e.review == ReviewState::pending)
        return ReviewError::nothingToUndo;
    if (e.hasLivePosts())
        return ReviewError::alreadyScheduled;
    e.review = ReviewState::pending;
    e.reviewedAt.reset();
    e.lastError.reset();
    e.failures = 0;
    removeFailedPosts(e);
    reels.insert(key, e);
    return std::nullopt;
}

void ReelLedger::retry(const QString &key)
{
    const auto it = reels.find(key);
    if (it == reels.end())
        return;
    removeFailedPosts(*it);
    it->failures = 0;
    it->lastError.reset();
    it->review = ReviewState::approved;
}

void ReelLedger::countFailure(const QString &key, const QString &error)
{
    const auto it = reels.find(key);
    if (it == reels.end())
        return;
    it->failures += 1;
    it->lastError = error;
}

Lifecycle ReelLedger::lifecycle(const QString &key, const QStringList &channels, const QDateTime &) const
{
    const ReelEntry e = entry(key);
    switch (e.review) {
    case ReviewState::pending:
        return Lifecycle{Lifecycle::Pending{}};
    case ReviewState::rejected:
        return Lifecycle{Lifecycle::Rejected{}};
    case ReviewState::approved:
        break;
    }
    // With failed posts on several channels, the first channel's reason.
    for (const ChannelPost &post : e.posts) {
        if (!post.isLive())
            return Lifecycle{Lifecycle::Failed{post.reason.value_or(QStringLiteral("Buffer reported an error"))}};
    }
    if (e.failures >= maxFailures)
        return Lifecycle{Lifecycle::Failed{e.lastError.value_or(QStringLiteral("Scheduling failed"))}};

    const QStringList targets = channels.isEmpty() ? e.posts.keys() : e.targets(channels);
    qsizetype beyondDraft = 0;
    bool allPosted = true;
    std::optional<QDateTime> next;
    for (const QString &channel : targets) {
        const auto it = e.posts.constFind(channel);
        if (it == e.posts.cend() || it->status == Status::draft)
            continue;
        ++beyondDraft;
        allPosted = allPosted && it->status == Status::posted;
        if (it->status == Status::scheduled && (!next || it->dueAt < *next))
            next = it->dueAt;
    }
    if (beyondDraft == 0)
        return Lifecycle{Lifecycle::ApprovedWaiting{}};
    if (beyondDraft == targets.size() && allPosted)
        return Lifecycle{Lifecycle::Posted{}};
    return Lifecycle{Lifecycle::Scheduled{.next = next, .partial = beyondDraft < targets.size()}};
}

namespace {

// Whether an entry that a failed post holds back from new drafts counts.
enum class Held { left, counted };

// The target channels without a post of an approved entry that gets drafts.
QStringList channelsWithoutPost(const ReelEntry &e, const QStringList &channels, Held held)
{
    if (e.review != ReviewState::approved || e.failures >= ReelLedger::maxFailures || e.rerenderingSince ||
        (held == Held::left && e.hasFailedPost()))
        return {};
    QStringList result;
    for (const QString &channel : e.targets(channels)) {
        if (!e.posts.contains(channel))
            result.append(channel);
    }
    return result;
}

QStringList keysWithoutPost(const QMap<QString, ReelEntry> &reels, const QStringList &channels, Held held)
{
    QStringList keys;
    for (auto it = reels.cbegin(); it != reels.cend(); ++it) {
        if (!channelsWithoutPost(*it, channels, held).isEmpty())
            keys.append(it.key());
    }
    sortByReview(keys, reels);
    return keys;
}

} // namespace

QStringList ReelLedger::channelsNeeding(const QString &key, const QStringList &channels) const
{
    const auto it = reels.constFind(key);
    if (it == reels.cend())
        return {}; // a default entry is pending
    return channelsWithoutPost(*it, channels, Held::left);
}

QStringList ReelLedger::waiting(const QStringList &channels) const
{
    return keysWithoutPost(reels, channels, Held::left);
}

QStringList ReelLedger::waitingOrHeld(const QStringList &channels) const
{
    return keysWithoutPost(reels, channels, Held::counted);
}

QStringList ReelLedger::drafts(const QString &channel) const
{
    QStringList keys;
    for (auto it = reels.cbegin(); it != reels.cend(); ++it) {
        const ReelEntry &e = *it;
        if (e.review != ReviewState::approved || e.rerenderingSince)
            continue;
        const auto post = e.posts.constFind(channel);
        if (post != e.posts.cend() && post->status == Status::draft)
            keys.append(it.key());
    }
    sortByReview(keys, reels);
    return keys;
}

bool ReelLedger::isHandled(const QString &key, const QStringList &channels) const
{
    const ReelEntry e = entry(key);
    if (e.review != ReviewState::approved)
        return e.review == ReviewState::rejected;
    const QStringList targets = e.targets(channels);
    if (targets.isEmpty())
        return false;
    return std::all_of(targets.cbegin(), targets.cend(), [&e](const QString &channel) {
        const auto it = e.posts.constFind(channel);
        return it != e.posts.cend() && (it->status == Status::scheduled || it->status == Status::posted);
    });
}
