#include "Views/Review/PostsModel.h"

#include "Ledger/PostsStore.h"
#include "Views/Review/PostActions.h"
#include "Views/Shared/PostCardRules.h"

#include <algorithm>

PostsModel::PostsModel(const PostCardModel::Services &services, const QString &workspace, const QString &stem,
                       bool audioOnly, QObject *parent)
    : QAbstractListModel(parent), m_services(services), m_workspace(workspace), m_stem(stem), m_audioOnly(audioOnly)
{
    connect(&PostsNotifier::shared(), &PostsNotifier::postsChanged, this, [this](const QString &changedStem) {
        if (changedStem == m_stem)
            reload();
    });
    connect(m_services.actions, &PostActions::changed, this, [this](const QString &changedStem) {
        if (changedStem != m_stem)
            return;
        reload();
        Q_EMIT changed();
    });
    reload();
}

PostsModel::~PostsModel() = default;

void PostsModel::setAudioOnly(bool audioOnly)
{
    if (m_audioOnly == audioOnly)
        return;
    m_audioOnly = audioOnly;
    for (PostCardModel *card : std::as_const(m_cards))
        card->setAudioOnly(audioOnly);
    Q_EMIT audioOnlyChanged();
}

void PostsModel::setReels(const QList<ContentIdeas::Reel> &reels)
{
    if (m_reels == reels)
        return;
    m_reels = reels;
    rebuild();
}

void PostsModel::setPendingClips(const QStringList &clipIds)
{
    if (m_pendingClips == clipIds)
        return;
    m_pendingClips = clipIds;
    rebuild();
}

void PostsModel::reload()
{
    const QList<SocialPost> posts = PostsStore::read(m_stem, m_workspace).posts();
    const bool differs = posts != m_posts;
    m_posts = posts;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (const SocialPost *post = find(it.key()))
            (*it)->setPost(*post);
    }
    rebuild();
    if (differs)
        Q_EMIT postsChanged();
}

const SocialPost *PostsModel::find(const QString &postId) const
{
    for (const SocialPost &post : m_posts) {
        if (post.id == postId)
            return &post;
    }
    return nullptr;
}

QList<ContentIdeas::Post> PostsModel::contentPosts() const
{
    QList<ContentIdeas::Post> items;
    for (const SocialPost &post : m_posts)
        items.append(PostCardRules::contentItem(post, PostsStore::image(post, m_stem, m_workspace).has_value()));
    return items;
}

PostCardModel *PostsModel::card(const QString &postId)
{
    if (PostCardModel *existing = m_cards.value(postId))
        return existing;
    const SocialPost *post = find(postId);
    if (!post)
        return nullptr;
    auto *made = new PostCardModel(m_services, m_stem, *post, m_audioOnly, this);
    m_cards.insert(postId, made);
    return made;
}

void PostsModel::rebuild()
{
    // Posts written from a clip still proposed show under that clip.
    QList<ContentIdeas::Post> items;
    for (const ContentIdeas::Post &item : contentPosts()) {
        if (!item.sourceClip || !m_pendingClips.contains(*item.sourceClip))
            items.append(item);
    }
    QList<Row> rows;
    for (const ContentIdeas::Idea &idea : ContentIdeas::ideas(m_reels, items, ContentIdeas::Filter::Posts)) {
        if (const std::optional<PostCardRules::Heading> heading = PostCardRules::heading(idea)) {
            rows.append(Row{.heading = true, .title = heading->title, .reel = heading->reel, .posts = heading->posts});
        }
        for (const ContentIdeas::Post &member : idea.posts) {
            if (card(member.id))
                rows.append(Row{.postId = member.id});
        }
    }
    // Only the rows between the unchanged start and end are replaced, so
    // the other cards keep their delegates (and the keyboard focus).
    qsizetype head = 0;
    while (head < rows.size() && head < m_rows.size() && rows[head] == m_rows[head])
        ++head;
    qsizetype tail = 0;
    while (tail < rows.size() - head && tail < m_rows.size() - head &&
           rows[rows.size() - 1 - tail] == m_rows[m_rows.size() - 1 - tail])
        ++tail;
    const qsizetype removed = m_rows.size() - head - tail;
    const qsizetype added = rows.size() - head - tail;
    if (removed > 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        m_rows.remove(head, removed);
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows({}, int(head), int(head + added - 1));
        m_rows.insert(head, added, Row{});
        std::copy(rows.cbegin() + head, rows.cbegin() + head + added, m_rows.begin() + head);
        endInsertRows();
    }
}

int PostsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PostsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.heading ? QStringLiteral("heading") : QStringLiteral("post");
    case TitleRole:
        return row.title;
    case ReelRole:
        return row.reel;
    case PostsRole:
        return row.posts;
    case SummaryRole:
        return row.heading ? PostCardRules::headingSummary(row.reel, row.posts) : QString();
    case PostIdRole:
        return row.postId;
    case CardRole:
        return row.heading ? QVariant() : QVariant::fromValue(m_cards.value(row.postId));
    default:
        return {};
    }
}

QHash<int, QByteArray> PostsModel::roleNames() const
{
    return {{KindRole, "kind"},       {TitleRole, "title"},   {ReelRole, "reel"}, {PostsRole, "posts"},
            {SummaryRole, "summary"}, {PostIdRole, "postId"}, {CardRole, "card"}};
}
