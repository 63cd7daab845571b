#include "Ledger/AutoPostImages.h"

#include "Ledger/PostsStore.h"

#include "PostKey.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

namespace {

AutoPostImages *instance = nullptr;

} // namespace

AutoPostImages::AutoPostImages(const QString &workspace, Render render, QObject *parent)
    : QObject(parent), m_workspace(workspace), m_render(std::move(render))
{
    if (!m_render) {
        m_render = [workspace = m_workspace](const Job &job, std::function<void()> done) {
            auto started = PostsStore::renderImage(
                job.stem, job.id, job.templateName, job.size, job.audioOnly,
                [done](const PostImageQueue::Outcome &) { done(); }, workspace);
            // A refusal ends the job at once, still on a later turn of the loop.
            if (std::holds_alternative<PipelineRunner::Failure>(started))
                QTimer::singleShot(0, [done] { done(); });
        };
    }
    if (!instance)
        instance = this;
}

AutoPostImages::~AutoPostImages()
{
    if (instance == this)
        instance = nullptr;
}

AutoPostImages *AutoPostImages::shared()
{
    return instance;
}

AutoPostImages::Skip AutoPostImages::skipOf(const SocialPost &post, const ImagePostSettings &settings, bool audioOnly,
                                            bool pending)
{
    if (post.status == SocialPost::Status::Rejected)
        return Skip::rejected;
    if (post.hasImage())
        return Skip::hasImage;
    if (!post.imageTemplate)
        return Skip::noTemplate;
    if (!settings.enabled.contains(*post.imageTemplate))
        return Skip::switchedOff;
    if (audioOnly && ImageTemplates::isFace(*post.imageTemplate))
        return Skip::faceWithoutVideo;
    // Both become arguments of the picture script: only known values go.
    if (!ImageTemplates::fromRaw(*post.imageTemplate))
        return Skip::unknownTemplate;
    if (!ImagePostSettings::sizes().contains(sizeOf(post, settings)))
        return Skip::badSize;
    if (pending)
        return Skip::pending;
    return Skip::none;
}

QString AutoPostImages::sizeOf(const SocialPost &post, const ImagePostSettings &settings)
{
    return post.imageSize.value_or(settings.size);
}

void AutoPostImages::enqueue(const QString &stem, bool audioOnly)
{
    QFile file(PostsStore::postsPath(stem, m_workspace));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<PostsFile> posts = PostsFile::decode(file.readAll());
    if (!posts)
        return;
    const ImagePostSettings settings = ImagePostSettings::load(m_workspace);
    bool added = false;
    for (const SocialPost &post : posts->posts) {
        const QString key = PostKey::make(stem, post.id);
        if (skipOf(post, settings, audioOnly, m_pending.contains(key)) != Skip::none)
            continue;
        m_pending.insert(key);
        m_queue.append({stem, post.id, *post.imageTemplate, sizeOf(post, settings), audioOnly});
        added = true;
    }
    if (added)
        Q_EMIT pendingChanged();
    runNext();
}

void AutoPostImages::runNext()
{
    if (m_running || m_queue.isEmpty())
        return;
    const Job job = m_queue.takeFirst();
    m_running = true;
    QPointer<AutoPostImages> self(this);
    m_render(job, [self, job] {
        if (self)
            self->finished(job);
    });
}

void AutoPostImages::finished(const Job &job)
{
    m_pending.remove(PostKey::make(job.stem, job.id));
    m_running = false;
    Q_EMIT pendingChanged();
    Q_EMIT PostsNotifier::shared().postsChanged(job.stem);
    runNext();
}
