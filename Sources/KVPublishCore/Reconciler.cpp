#include "Reconciler.h"

#include "InternetDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace Reconciler {

namespace {

using KVSupport::InternetDate::Fraction;
using Status = ChannelPost::Status;

std::optional<QDateTime> buffersDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    std::optional<QDateTime> moment = KVSupport::InternetDate::parse(value.toString(), Fraction::Accepted);
    if (!moment)
        return std::nullopt;
    const QDateTime utc = moment->toUTC();
    return utc.addMSecs(-utc.time().msec());
}

} // namespace

std::optional<PostsPage> parsePostsPage(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    const QJsonValue errors = top.value(u"errors");
    if (errors.isArray() && !errors.toArray().isEmpty())
        return std::nullopt;
    const QJsonValue data = top.value(u"data");
    const QJsonValue posts = data.toObject().value(u"posts");
    const QJsonValue edges = posts.toObject().value(u"edges");
    if (!data.isObject() || !posts.isObject() || !edges.isArray())
        return std::nullopt;

    PostsPage page;
    for (const QJsonValue &edge : edges.toArray()) {
        if (!edge.isObject())
            return std::nullopt;
        const QJsonValue node = edge.toObject().value(u"node");
        const QJsonValue id = node.toObject().value(u"id");
        const QJsonValue channel = node.toObject().value(u"channelId");
        if (!node.isObject() || !id.isString() || !channel.isString())
            continue;
        const QJsonValue status = node.toObject().value(u"status");
        const QJsonValue text = node.toObject().value(u"text");
        page.posts.append(RemotePost{
            .id = id.toString(),
            .channelID = channel.toString(),
            .status = status.isString() ? status.toString().toLower() : QString(),
            .dueAt = buffersDate(node.toObject().value(u"dueAt")),
            .text = text.isString() ? std::optional<QString>(text.toString()) : std::nullopt,
        });
    }
    const QJsonObject pageInfo = posts.toObject().value(u"pageInfo").toObject();
    const QJsonValue cursor = pageInfo.value(u"endCursor");
    if (pageInfo.value(u"hasNextPage") == QJsonValue(true) && cursor.isString())
        page.next = cursor.toString();
    return page;
}

bool sentReadComplete(const QList<RemotePost> &sent, bool hasNextPage, const QDateTime &cutoff)
{
    if (!hasNextPage)
        return true;
    if (sent.isEmpty())
        return false;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        if (!sent[i].dueAt)
            return false;
        if (i > 0 && *sent[i].dueAt > *sent[i - 1].dueAt)
            return false;
    }
    return *sent.last().dueAt < cutoff;
}

std::optional<QDateTime> sentCutoff(const ReelLedger &ledger, const QString &channel)
{
    std::optional<QDateTime> earliest;
    for (const ReelEntry &entry : ledger.reels) {
        const auto it = entry.posts.constFind(channel);
        if (it == entry.posts.cend() || (it->status != Status::draft && it->status != Status::scheduled))
            continue;
        const QDateTime from = it->createdAt.value_or(it->dueAt.addSecs(-1209600));
        if (!earliest || from < *earliest)
            earliest = from;
    }
    return earliest;
}

ReconcileReport reconcile(ReelLedger &ledger, const QHash<QString, QList<RemotePost>> &remote,
                          const QSet<QString> &sentComplete, const QDateTime &now,
                          const std::function<QString(const QDateTime &)> &noteDate)
{
    ReconcileReport report;
    for (auto it = ledger.reels.begin(); it != ledger.reels.end(); ++it) {
        const QString &key = it.key();
        // Work on a copy so that an entry in which nothing changes is never
        // written back (and the ledger never detached for it).
        ReelEntry entry = *it;
        bool changed = false;
        bool removed = false;
        for (auto postIt = entry.posts.begin(); postIt != entry.posts.end();) {
            ChannelPost &post = *postIt;
            const auto channel = remote.constFind(postIt.key());
            if ((post.status != Status::draft && post.status != Status::scheduled) || channel == remote.cend() ||
                !post.postId) {
                ++postIt;
                continue;
            }
            const auto found = std::find_if(channel->cbegin(), channel->cend(),
                                            [&post](const RemotePost &p) { return p.id == *post.postId; });
            if (found == channel->cend()) {
                if (sentComplete.contains(postIt.key())) {
                    report.deleted.append(key);
                    report.deletedPostIDs.append(*post.postId);
                    postIt = entry.posts.erase(postIt);
                    changed = removed = true;
                    continue;
                }
                if (post.status == Status::scheduled && double(post.dueAt.msecsTo(now)) / 1000.0 > assumePostedAfter) {
                    post.status = Status::posted;
                    post.verified = false;
                    report.posted.append(key);
                    changed = true;
                }
            } else if (found->isSent()) {
                post.status = Status::posted;
                post.verified = true;
                report.posted.append(key);
                changed = true;
            } else if (found->isError()) {
                post.status = Status::failed;
                post.reason = QStringLiteral("Buffer couldn't publish it");
                report.failed.append(key);
                changed = true;
            } else if (found->isQueued() && post.status == Status::draft) {
                post.status = Status::scheduled;
                if (found->dueAt)
                    post.dueAt = *found->dueAt;
                changed = true;
            } else if (post.status == Status::scheduled && found->dueAt && *found->dueAt != post.dueAt) {
                post.dueAt = *found->dueAt;
                changed = true;
            }
            ++postIt;
        }
        if (removed) {
            entry.review = ReviewState::pending;
            entry.reviewedAt.reset();
            entry.failures = 0;
            entry.lastError.reset();
            entry.note = QStringLiteral("Removed in Buffer on ") + noteDate(now) +
                         QStringLiteral(" — approve again to reschedule");
        }
        if (changed)
            *it = entry;
    }
    return report;
}

} // namespace Reconciler
