#include "Views/Shared/PostCardRules.h"

#include "Ledger/ImagePostSettings.h"

#include "Graphemes.h"
#include "PostChannels.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace PostCardRules {

namespace {

constexpr qsizetype linkedInLimit = 3000;
constexpr qsizetype linkedInGuide = 1300;
constexpr qsizetype xLimit = 280;
constexpr qsizetype threadsLimit = 500;

} // namespace

QString headerLine(const SocialPost &post)
{
    return post.id + QStringLiteral(" · ") + SocialPost::label(post.type);
}

ContentIdeas::Post contentItem(const SocialPost &post, bool imageFileExists)
{
    std::optional<QString> sourceClip;
    if (post.sourceClipId && !post.sourceClipId->isEmpty())
        sourceClip = post.sourceClipId;
    return {.id = post.id,
            .hook = post.hook,
            .sourceClip = sourceClip,
            .imageSuggested = post.imageTemplate && !post.imageTemplate->isEmpty(),
            .hasImage = imageFileExists,
            .rejected = post.status == SocialPost::Status::Rejected};
}

QString pillText(SocialPost::Status status, const ReelEntry &entry, const Lifecycle &lifecycle)
{
    switch (status) {
    case SocialPost::Status::Proposed:
        return QStringLiteral("Proposed");
    case SocialPost::Status::Rejected:
        return QStringLiteral("Rejected");
    case SocialPost::Status::Approved:
        break;
    }
    if (std::holds_alternative<Lifecycle::Posted>(lifecycle.state))
        return QStringLiteral("Posted");
    if (std::holds_alternative<Lifecycle::Failed>(lifecycle.state))
        return QStringLiteral("Failed");
    if (std::holds_alternative<Lifecycle::Scheduled>(lifecycle.state))
        return QStringLiteral("Scheduled");
    return entry.posts.isEmpty() ? QStringLiteral("Approved") : QStringLiteral("Draft in Buffer");
}

Fields fieldsOf(const SocialPost &post)
{
    return {.hook = post.hook,
            .body = post.body,
            .cta = post.cta.value_or(QString()),
            .xText = post.xVariant.value_or(QString())};
}

SocialPost draft(const SocialPost &post, const Fields &fields)
{
    SocialPost result = post;
    result.hook = fields.hook;
    result.body = fields.body;
    result.cta = fields.cta.isEmpty() ? std::nullopt : std::optional<QString>(fields.cta);
    result.xVariant = fields.xText.isEmpty() ? std::nullopt : std::optional<QString>(fields.xText);
    return result;
}

Counter counter(const QString &label, qsizetype count, qsizetype limit, std::optional<qsizetype> guide)
{
    Counter result{.label = label, .count = count, .limit = limit, .guide = guide};
    result.text = QStringLiteral("%1 %2/%3").arg(label).arg(count).arg(guide.value_or(limit));
    if (count > limit) {
        result.tone = Counter::Tone::red;
        result.tooltip = QStringLiteral("Too long: it will be cut to %1 characters.").arg(limit);
    } else if (guide && count > *guide) {
        result.tone = Counter::Tone::gold;
        result.tooltip = QStringLiteral("Works, but posts under %1 read better.").arg(*guide);
    }
    return result;
}

QList<Counter> counters(const SocialPost &draft)
{
    const qsizetype full = KVSupport::Graphemes::count(draft.fullText());
    const qsizetype x =
        draft.xVariant && !draft.xVariant->isEmpty() ? KVSupport::Graphemes::count(*draft.xVariant) : full;
    return {counter(QStringLiteral("LinkedIn"), full, linkedInLimit, linkedInGuide),
            counter(QStringLiteral("X"), x, xLimit, std::nullopt),
            counter(QStringLiteral("Threads"), full, threadsLimit, std::nullopt)};
}

QStringList targets(const SocialPost &post, const QList<PublishJob::Channel> &saved)
{
    QList<PostChannels::Channel> pairs;
    for (const PublishJob::Channel &channel : saved)
        pairs.append({channel.id, channel.service});
    return PostChannels::targets(post, pairs);
}

ChannelRow channelRow(const SocialPost &post, const QList<PublishJob::Channel> &saved, bool live)
{
    ChannelRow row;
    const PostChannels::Kind kind = PostChannels::kind(post);
    const QStringList on = targets(post, saved);
    for (const PublishJob::Channel &channel : saved) {
        if (!PostChannels::accepts(channel.service, kind))
            continue;
        const bool isOn = on.contains(channel.id);
        row.chips.append({.id = channel.id,
                          .name = channel.name,
                          .on = isOn,
                          .enabled = !live,
                          .tooltip = isOn ? QStringLiteral("Posts to %1. Click to skip it.").arg(channel.name)
                                          : QStringLiteral("Click to post here too.")});
    }
    if (row.chips.isEmpty())
        row.note = saved.isEmpty() ? QStringLiteral("Connect Buffer to post.")
                                   : QStringLiteral("None of your Buffer channels take this kind of post.");
    return row;
}

QStringList toggled(const SocialPost &post, const QStringList &targets, const QString &channel)
{
    QStringList list = post.channels.value_or(targets);
    if (list.contains(channel))
        list.removeAll(channel);
    else
        list.append(channel);
    return list;
}

Enabling enabling(SocialPost::Status status, const QString &busy, bool noTargets, bool inBuffer, bool editing)
{
    const bool approved = status == SocialPost::Status::Approved;
    const bool idle = busy.isEmpty();
    return {.approveShown = !approved,
            .approveEnabled = idle && !noTargets,
            .undoShown = approved,
            .undoEnabled = !inBuffer,
            .editEnabled = !editing && !inBuffer,
            .rewriteLabel = busy == u"rewrite" ? QStringLiteral("Rewriting…") : QStringLiteral("Rewrite with AI"),
            .rewriteEnabled = idle && !inBuffer,
            .imageEnabled = idle && !inBuffer,
            .rejectShown = status != SocialPost::Status::Rejected,
            .rejectEnabled = !inBuffer};
}

QString templateLabel(const QString &raw)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("face"), QStringLiteral("Face shot")},
        {QStringLiteral("face_title"), QStringLiteral("Face + big claim")},
        {QStringLiteral("li_card"), QStringLiteral("Long post card")},
        {QStringLiteral("x_card"), QStringLiteral("Short post card")},
        {QStringLiteral("face_x"), QStringLiteral("Face + short card")},
        {QStringLiteral("face_li"), QStringLiteral("Face + long card")},
        {QStringLiteral("quote"), QStringLiteral("Quote card")},
        {QStringLiteral("list"), QStringLiteral("List / 3 steps")},
    };
    return labels.value(raw, raw);
}

QStringList offeredTemplates(bool audioOnly, bool hasBrandPhoto)
{
    QStringList offered;
    for (const QString &raw : ImageTemplates::all()) {
        if (!audioOnly || hasBrandPhoto || !ImageTemplates::isFace(raw))
            offered.append(raw);
    }
    return offered;
}

bool hasBrandPhoto(const QByteArray &settingsJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(settingsJson);
    const QJsonValue photo = document.object().value(QStringLiteral("brandPhoto"));
    return document.isObject() && photo.isString() && !photo.toString().isEmpty();
}

QList<MenuItem> imageMenu(const SocialPost &post, bool audioOnly, bool hasBrandPhoto)
{
    QList<MenuItem> items;
    for (const QString &raw : offeredTemplates(audioOnly, hasBrandPhoto)) {
        const QString tick = post.imageTemplate == raw ? QStringLiteral("✓ ") : QString();
        items.append({raw, tick + templateLabel(raw)});
    }
    return items;
}

std::optional<Heading> heading(const ContentIdeas::Idea &idea)
{
    const int count = int(idea.posts.size());
    if (idea.reel)
        return Heading{idea.title, true, count};
    bool linked = false;
    for (const ContentIdeas::Post &post : idea.posts)
        linked = linked || post.sourceClip == idea.id;
    if (count == 0 || (count == 1 && !linked))
        return std::nullopt;
    return Heading{idea.title, linked, count};
}

QString headingSummary(bool reel, int posts)
{
    QStringList parts;
    if (reel)
        parts.append(QStringLiteral("Reel"));
    if (posts >= 1)
        parts.append(QStringLiteral("%1 post%2").arg(posts).arg(posts == 1 ? QString() : QStringLiteral("s")));
    return parts.join(QStringLiteral(" + "));
}

} // namespace PostCardRules
