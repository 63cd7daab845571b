// The detail pane's "Content" tab: the lists it derives from the reel
// files, the shortlist and the posts, what it shows, and the content views'
// callbacks.

#include "Views/Window/RecordingDetailModel.h"

#include "App/Model.h"
#include "ClipID.h"
#include "Clips/ShortlistWatcher.h"
#include "Ledger/PostsStore.h"
#include "Ledger/ReviewStore.h"
#include "ReelFile.h"
#include "Rendering/RenderQueueRunner.h"
#include "Views/Shared/PostCardRules.h"

#include <algorithm>

const std::optional<Shortlist> &RecordingDetailModel::shortlist() const
{
    static const std::optional<Shortlist> none;
    return m_watcher ? m_watcher->shortlist() : none;
}

QSet<QString> RecordingDetailModel::rendered() const
{
    QSet<QString> ids;
    if (m_watcher) {
        for (const QString &id : m_watcher->rendered())
            ids.insert(ClipID::normalized(id));
    }
    return ids;
}

QSet<QString> RecordingDetailModel::rendering() const
{
    QSet<QString> ids;
    if (!m_services.renderQueue)
        return ids;
    for (const QString &id : m_services.renderQueue->state().pendingIDs(Model::stem(m_recording.url)))
        ids.insert(ClipID::normalized(id));
    return ids;
}

DetailRules::Clips RecordingDetailModel::clips() const
{
    if (!shortlist())
        return std::nullopt;
    QList<DetailRules::Clip> clips;
    for (const Shortlist::Clip &clip : shortlist()->clips)
        clips.append({clip.id, clip.title});
    return clips;
}

int RecordingDetailModel::pendingCount() const
{
    return DetailRules::pendingCount(clips(), rendered());
}

int RecordingDetailModel::contentBadge() const
{
    const int posts = int(std::count_if(m_posts.cbegin(), m_posts.cend(), [](const SocialPost &post) {
        return post.status != SocialPost::Status::Rejected;
    }));
    return int(m_reels.size()) + pendingCount() + posts;
}

void RecordingDetailModel::setFilter(ContentIdeas::Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT changed();
}

void RecordingDetailModel::setFilterName(const QString &name)
{
    for (const ContentIdeas::Filter filter : ContentIdeas::allFilters) {
        if (ContentIdeas::rawValue(filter) == name)
            setFilter(filter);
    }
}

QList<ContentIdeas::Reel> RecordingDetailModel::contentReels() const
{
    QList<ContentIdeas::Reel> files;
    for (const QString &file : m_reels)
        files.append({ReelFile::reelID(file), ReelFile::title(file), true});
    return DetailRules::contentReels(clips(), rendered(), files);
}

QList<ContentIdeas::Post> RecordingDetailModel::contentPosts() const
{
    QList<ContentIdeas::Post> items;
    for (const SocialPost &post : m_posts)
        items.append(PostCardRules::contentItem(post, PostsStore::image(post, m_stem, workspace()).has_value()));
    return items;
}

QSet<QString> RecordingDetailModel::pendingClipIDs() const
{
    return DetailRules::pendingClipIDs(m_filter, clips(), rendered());
}

QList<ContentIdeas::Idea> RecordingDetailModel::otherPostIdeas() const
{
    return DetailRules::otherPostIdeas(contentReels(), contentPosts(), pendingClipIDs());
}

std::optional<QString> RecordingDetailModel::readyLine() const
{
    const QList<ContentIdeas::Post> posts = contentPosts();
    const int ready = int(std::count_if(posts.cbegin(), posts.cend(),
                                        [](const ContentIdeas::Post &post) { return post.ready() && !post.rejected; }));
    return ContentIdeas::readyLine(int(m_reels.size()), ready);
}

QVariantMap RecordingDetailModel::filterCounts() const
{
    QVariantMap counts;
    const QMap<ContentIdeas::Filter, int> numbers = ContentIdeas::counts(contentReels(), contentPosts());
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        counts.insert(ContentIdeas::rawValue(it.key()), it.value());
    return counts;
}

QStringList RecordingDetailModel::linkedPostIDs(const QString &clipID) const
{
    QStringList ids;
    for (const int i : DetailRules::linkedPosts(clipID, contentPosts(), m_filter))
        ids.append(m_posts[i].id);
    return ids;
}

bool RecordingDetailModel::showEmptyState() const
{
    return m_reels.isEmpty() && !shortlist() && m_posts.isEmpty();
}

void RecordingDetailModel::setAutoContent(bool on)
{
    if (on == m_autoContent)
        return;
    m_autoContent = on;
    Q_EMIT changed();
}

bool RecordingDetailModel::noShortlistWritten() const
{
    if (shortlist() || !m_services.model)
        return false;
    const std::optional<QString> reply = m_services.model->lastReply(m_recording.url);
    return reply && Shortlist::looksLikeShortlist(*reply);
}

bool RecordingDetailModel::showRenderedReels() const
{
    return !showEmptyState() && ContentIdeas::showsReels(m_filter) && !m_reels.isEmpty();
}

bool RecordingDetailModel::showProposed() const
{
    return !showEmptyState() && ContentIdeas::showsReels(m_filter) && DetailRules::showsProposed(clips(), rendered());
}

bool RecordingDetailModel::showPostsByIdea() const
{
    return !showEmptyState() && ContentIdeas::showsPosts(m_filter) && !otherPostIdeas().isEmpty();
}

bool RecordingDetailModel::showNoPostsNote() const
{
    // Posts that can't be read are not "no posts": the window's banner says
    // which file it is.
    return !m_postsUnreadable && !showEmptyState() && !showPostsByIdea() && m_filter == ContentIdeas::Filter::Posts;
}

void RecordingDetailModel::setPlaying(const QString &file)
{
    if (file == m_playing)
        return;
    m_playing = file;
    Q_EMIT playingChanged();
}

QString RecordingDetailModel::playingTitle() const
{
    return m_playing.isEmpty() ? QString() : ReelFile::title(m_playing);
}

void RecordingDetailModel::setOffloading(bool offloading)
{
    if (offloading == m_offloading)
        return;
    m_offloading = offloading;
    // A run under way goes on without its sheet.
    if (m_offloadSheet)
        m_offloadSheet->deleteLater();
    m_offloadSheet = offloading && m_services.makeOffloadSheet ? m_services.makeOffloadSheet(m_recording) : nullptr;
    if (m_offloadSheet)
        m_offloadSheet->setParent(this);
    Q_EMIT offloadingChanged();
}

void RecordingDetailModel::renderClips(const QStringList &ids)
{
    if (m_services.model)
        m_services.model->renderApproved(ids, m_recording.url);
}

void RecordingDetailModel::scheduleReel(const QString &file)
{
    if (m_services.review && m_services.review->ledgerRead())
        m_services.review->approve(file);
}

void RecordingDetailModel::rerenderReels(const QStringList &ids)
{
    if (m_services.model)
        m_services.model->rerender(ids, m_recording.url);
}

void RecordingDetailModel::reloadPosts()
{
    readPosts();
}
