#include "Views/Review/PostCardModel.h"

#include "Ledger/AutoPostImages.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/PostsStore.h"
#include "Ledger/ReviewStore.h"
#include "State/AppState.h"
#include "Views/Brand/PostImageProvider.h"
#include "Views/Review/PostActions.h"

#include "PostKey.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

QString toneName(PostCardRules::Counter::Tone tone)
{
    switch (tone) {
    case PostCardRules::Counter::Tone::red:
        return QStringLiteral("red");
    case PostCardRules::Counter::Tone::gold:
        return QStringLiteral("gold");
    case PostCardRules::Counter::Tone::faint:
        break;
    }
    return QStringLiteral("faint");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

PostCardModel::PostCardModel(const Services &services, const QString &stem, const SocialPost &post, bool audioOnly,
                             QObject *parent)
    : QObject(parent), m_actions(services.actions), m_review(services.review), m_autoImages(services.autoImages),
      m_stem(stem), m_key(PostKey::make(stem, post.id)), m_post(post), m_audioOnly(audioOnly)
{
    Q_ASSERT(m_actions);
    connect(m_actions, &PostActions::stateChanged, this, [this](const QString &key) {
        if (key == m_key)
            refresh();
    });
    if (m_review)
        connect(m_review, &ReviewStore::ledgerChanged, this, &PostCardModel::refresh);
    if (m_autoImages)
        connect(m_autoImages, &AutoPostImages::pendingChanged, this, &PostCardModel::refresh);
    refresh();
}

void PostCardModel::setPost(const SocialPost &post)
{
    m_post = post;
    refresh();
    Q_EMIT fieldsChanged(); // the counters follow the stored post when not editing
}

void PostCardModel::setAudioOnly(bool audioOnly)
{
    if (m_audioOnly == audioOnly)
        return;
    m_audioOnly = audioOnly;
    refresh();
}

void PostCardModel::refresh()
{
    const QString root = m_actions->stateRoot();
    const QString workspace = m_actions->workspace();
    const ReelLedger ledger = m_review ? m_review->ledger() : LedgerFile::load(root);
    const ReelEntry entry = ledger.entry(m_key);
    const QList<PublishJob::Channel> saved = AppState{root}.loadChannels();
    const QStringList targets = PostCardRules::targets(m_post, saved);
    const std::optional<QString> image = PostsStore::image(m_post, m_stem, workspace);
    const bool brandPhoto = PostCardRules::hasBrandPhoto(readAll(workspace + QStringLiteral("/settings.json")));
    const bool live = entry.hasLivePosts();
    // With reels.json unreadable nothing is known of the post in Buffer:
    // no action is offered on the empty ledger it reads as.
    const bool unknown = m_review && !m_review->ledgerRead();

    m_kindLabel = ContentIdeas::label(PostCardRules::contentItem(m_post, image.has_value()).kind());
    m_pill = PostCardRules::pillText(m_post.status, entry,
                                     ledger.lifecycle(m_key, targets, QDateTime::currentDateTimeUtc()));
    m_channels = PostCardRules::channelRow(m_post, saved, live);
    m_busy = m_actions->busy(m_key);
    m_error = m_actions->error(m_key).value_or(QString());
    m_ledgerError = unknown ? m_review->ledgerProblem() : entry.lastError.value_or(QString());
    m_enabling =
        PostCardRules::enabling(m_post.status, m_busy, targets.isEmpty() || unknown, live || unknown, m_editing);
    m_menu = PostCardRules::imageMenu(m_post, m_audioOnly, brandPhoto);
    m_thumbnail = image ? PostImageProvider::url(m_stem, *m_post.image, QFileInfo(*image).lastModified()) : QUrl();
    m_spinner = m_busy == u"image" ||
                (m_post.imageTemplate && !m_post.hasImage() && m_autoImages && m_autoImages->isPending(m_key));
    Q_EMIT updated();
}

QVariantList PostCardModel::chips() const
{
    QVariantList list;
    for (const PostCardRules::ChannelChip &chip : m_channels.chips) {
        list.append(QVariantMap{{QStringLiteral("id"), chip.id},
                                {QStringLiteral("name"), chip.name},
                                {QStringLiteral("on"), chip.on},
                                {QStringLiteral("enabled"), chip.enabled},
                                {QStringLiteral("tooltip"), chip.tooltip}});
    }
    return list;
}

QVariantList PostCardModel::imageMenu() const
{
    QVariantList list;
    for (const PostCardRules::MenuItem &item : m_menu)
        list.append(QVariantMap{{QStringLiteral("raw"), item.raw}, {QStringLiteral("title"), item.title}});
    return list;
}

SocialPost PostCardModel::draft() const
{
    return m_editing ? PostCardRules::draft(m_post, m_fields) : m_post;
}

QVariantList PostCardModel::counters() const
{
    QVariantList list;
    for (const PostCardRules::Counter &counter : PostCardRules::counters(draft())) {
        list.append(QVariantMap{{QStringLiteral("text"), counter.text},
                                {QStringLiteral("tone"), toneName(counter.tone)},
                                {QStringLiteral("tooltip"), counter.tooltip}});
    }
    return list;
}

void PostCardModel::setField(QString PostCardRules::Fields::*field, const QString &text)
{
    if (m_fields.*field == text)
        return;
    m_fields.*field = text;
    Q_EMIT fieldsChanged();
}

void PostCardModel::setHookField(const QString &text)
{
    setField(&PostCardRules::Fields::hook, text);
}

void PostCardModel::setBodyField(const QString &text)
{
    setField(&PostCardRules::Fields::body, text);
}

void PostCardModel::setCtaField(const QString &text)
{
    setField(&PostCardRules::Fields::cta, text);
}

void PostCardModel::setXField(const QString &text)
{
    setField(&PostCardRules::Fields::xText, text);
}

void PostCardModel::startEdit()
{
    m_fields = PostCardRules::fieldsOf(m_post);
    m_editing = true;
    Q_EMIT fieldsChanged();
    refresh();
}

void PostCardModel::cancelEdit()
{
    m_editing = false;
    Q_EMIT fieldsChanged();
    refresh();
}

void PostCardModel::save()
{
    if (!m_editing)
        return;
    // A failed save keeps the editor open with its text; its line says why.
    if (!m_actions->save(m_stem, m_post, draft()))
        return;
    m_editing = false;
    Q_EMIT fieldsChanged();
    refresh();
}

void PostCardModel::approve()
{
    m_actions->approve(m_stem, m_post);
}

void PostCardModel::undo()
{
    m_actions->undo(m_stem, m_post);
}

void PostCardModel::reject()
{
    m_actions->reject(m_stem, m_post);
}

void PostCardModel::toggle(const QString &channel)
{
    m_actions->toggle(m_stem, m_post, channel);
}

void PostCardModel::rewrite(const QString &mode)
{
    m_actions->rewrite(m_stem, m_post, mode);
}

void PostCardModel::render(const QString &templateName)
{
    m_actions->render(m_stem, m_post, templateName, m_audioOnly);
}

void PostCardModel::removeImage()
{
    m_actions->removeImage(m_stem, m_post);
}
