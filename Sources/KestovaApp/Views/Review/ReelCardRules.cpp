#include "Views/Review/ReelCardRules.h"

#include "DateSkeleton.h"
#include "Format.h"

#include <algorithm>

namespace ReelCardRules {

namespace {

template <typename Case> bool is(const Lifecycle &lifecycle)
{
    return std::holds_alternative<Case>(lifecycle.state);
}

} // namespace

QList<ReviewButton> reviewButtons(const Lifecycle &lifecycle)
{
    using Action = ReviewButton::Action;
    if (is<Lifecycle::Pending>(lifecycle))
        return {{QStringLiteral("Approve"), Action::Approve, true, {}},
                {QStringLiteral("Reject"), Action::Reject, false, {}}};
    if (is<Lifecycle::Failed>(lifecycle))
        return {{QStringLiteral("Retry"), Action::Retry, false, {}}};
    if (is<Lifecycle::ApprovedWaiting>(lifecycle))
        return {{QStringLiteral("Undo"), Action::Undo, false,
                 QStringLiteral("Back to Pending review (not scheduled yet)")}};
    if (is<Lifecycle::Rejected>(lifecycle))
        return {{QStringLiteral("Undo"), Action::Undo, false, QStringLiteral("Back to Pending review")}};
    return {};
}

std::optional<QString> rerenderHelp(const ReelEntry &entry, const std::optional<QString> &block)
{
    if (entry.hasLivePosts())
        return liveRerenderHelp;
    if (entry.review == ReviewState::rejected)
        return rejectedRerenderHelp;
    return block;
}

QString rerenderNote(const ReelEntry &entry)
{
    if (entry.rerenderingSince)
        return QStringLiteral("Re-rendering…");
    if (entry.rerenderedAt)
        return QStringLiteral("Re-rendered ") + Format::longDate(*entry.rerenderedAt);
    return {};
}

bool canApprove(const Lifecycle &lifecycle)
{
    return is<Lifecycle::Pending>(lifecycle) || is<Lifecycle::Rejected>(lifecycle);
}

bool canReject(const Lifecycle &lifecycle)
{
    return !is<Lifecycle::Rejected>(lifecycle);
}

QString currentLook(const std::optional<QString> &choice, const QStringList &pool, const QSet<QString> &known)
{
    QStringList candidates;
    for (const QString &id : pool) {
        if (known.contains(id))
            candidates.append(id);
    }
    if (candidates.isEmpty())
        return QStringLiteral("boxed");
    if (choice && candidates.contains(*choice))
        return *choice;
    return candidates.first();
}

QString badgeText(const Lifecycle &lifecycle, const ReelEntry &entry, const QTimeZone &zone, const QLocale &locale)
{
    if (const auto *scheduled = std::get_if<Lifecycle::Scheduled>(&lifecycle.state)) {
        QString text =
            QStringLiteral("Scheduled ") +
            (scheduled->next ? DateSkeleton::format(*scheduled->next, QStringLiteral("EEEdMMMHHmm"), zone, locale)
                             : QStringLiteral("soon"));
        if (scheduled->partial)
            text += QStringLiteral(" · more channels waiting");
        return text;
    }
    if (const auto *failed = std::get_if<Lifecycle::Failed>(&lifecycle.state))
        return QStringLiteral("Failed — ") + failed->reason;
    if (is<Lifecycle::Pending>(lifecycle))
        return QStringLiteral("Pending review");
    // Drafts exist only once a channel holds a post of the reel: approved
    // without Buffer connected, or before the scheduler made them, it is
    // only approved (the post card's pill says the same).
    if (is<Lifecycle::ApprovedWaiting>(lifecycle))
        return entry.posts.isEmpty() ? QStringLiteral("Approved") : QStringLiteral("Approved · in Buffer drafts");
    if (is<Lifecycle::Posted>(lifecycle)) {
        const bool verified = std::all_of(entry.posts.cbegin(), entry.posts.cend(),
                                          [](const ChannelPost &post) { return post.verified; });
        return verified ? QStringLiteral("Posted ✓") : QStringLiteral("Posted");
    }
    return QStringLiteral("Rejected");
}

QString badgeTint(const Lifecycle &lifecycle)
{
    if (is<Lifecycle::ApprovedWaiting>(lifecycle))
        return QStringLiteral("gold2");
    if (is<Lifecycle::Scheduled>(lifecycle) || is<Lifecycle::Posted>(lifecycle))
        return QStringLiteral("green");
    if (is<Lifecycle::Failed>(lifecycle))
        return QStringLiteral("red");
    return QStringLiteral("faint");
}

QString channelLine(const ReelEntry &entry, const QList<PublishJob::Channel> &saved)
{
    QMap<QString, QString> names;
    for (const PublishJob::Channel &channel : saved) {
        if (!names.contains(channel.id))
            names.insert(channel.id, channel.name);
    }
    QStringList shown;
    for (auto it = entry.posts.cbegin(); it != entry.posts.cend(); ++it) {
        if (it->status != ChannelPost::Status::failed && names.contains(it.key()))
            shown.append(names.value(it.key()));
    }
    // QString's operator< compares UTF-16 units; code points differ only
    // past the basic plane, so compare by code points.
    std::sort(shown.begin(), shown.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return shown.join(QStringLiteral(", "));
}

Detail badgeDetail(const Lifecycle &lifecycle, const ReelEntry &entry, const QList<PublishJob::Channel> &saved)
{
    if (is<Lifecycle::Scheduled>(lifecycle) || is<Lifecycle::Posted>(lifecycle)) {
        const QString line = channelLine(entry, saved);
        if (!line.isEmpty())
            return {Detail::Kind::Channels, line};
        return {};
    }
    if (is<Lifecycle::Pending>(lifecycle) && entry.note)
        return {Detail::Kind::Note, *entry.note};
    if (is<Lifecycle::ApprovedWaiting>(lifecycle) && entry.lastError)
        return {Detail::Kind::Error, *entry.lastError};
    return {};
}

} // namespace ReelCardRules
