#include "Views/RecordingDetailModel.h"

#include "App/Model.h"
#include "ClipID.h"
#include "Clips/ShortlistWatcher.h"
#include "DetailFacts.h"
#include "Ledger/PostsStore.h"
#include "Ledger/ReviewStore.h"
#include "Library/RecordingStore.h"
#include "RecorderAgent/RecorderEnvironment.h"
#include "ReelFile.h"
#include "Rendering/RenderQueueRunner.h"
#include "Transcription/Transcriber.h"
#include "Views/DetailPaths.h"
#include "Views/PostCardRules.h"
#include "Views/RenderedReels.h"
#include "Views/RunBannerModel.h"
#include "Views/TranscriptModel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

void openWithDefault(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

RecordingDetailModel::RecordingDetailModel(Services services, QString stem, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_stem(std::move(stem))
{
    if (!m_services.clock)
        m_services.clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_services.open)
        m_services.open = openWithDefault;
    if (!m_services.reveal) {
        m_services.reveal = [](const QStringList &files) {
            if (!files.isEmpty())
                openWithDefault(QFileInfo(files.first()).absolutePath());
        };
    }
    m_recording.stem = m_stem;
    if (m_services.store) {
        for (const Recording &recording : m_services.store->recordings()) {
            if (recording.stem == m_stem)
                m_recording = recording;
        }
        connect(m_services.store, &RecordingStore::recordingsChanged, this, &RecordingDetailModel::recordingsChanged);
    }

    if (Recording::isSafeStem(m_stem)) {
        m_watcher = std::make_unique<ShortlistWatcher>(m_stem, workspace(), m_services.applyReplacements, nullptr,
                                                       m_services.shortlistPoll);
        connect(m_watcher.get(), &ShortlistWatcher::shortlistChanged, this, &RecordingDetailModel::shortlistChanged);
        connect(m_watcher.get(), &ShortlistWatcher::renderedChanged, this, &RecordingDetailModel::changed);
    }

    Transcriber &transcriber = m_services.transcriber ? *m_services.transcriber : Transcriber::shared();
    m_services.transcriber = &transcriber;
    m_transcript = std::make_unique<TranscriptModel>(transcriber, m_services.store, workspace(), nullptr,
                                                     m_services.transcriptCopiedReset);
    m_transcript->setRecording(m_recording);
    m_banner = std::make_unique<RunBannerModel>(RunBannerModel::Services{.model = m_services.model,
                                                                         .transcriber = &transcriber,
                                                                         .status = m_services.findStatus,
                                                                         .health = m_services.health,
                                                                         .clock = m_services.clock,
                                                                         .tick = m_services.bannerTick},
                                                m_stem, m_recording.url);

    makeViews();
    if (m_services.store)
        m_unavailable = new UnavailableSourceModel(m_services.store, m_stem, m_services.clock, this);

    connect(&transcriber, &Transcriber::statesChanged, this, &RecordingDetailModel::changed);
    if (m_services.model) {
        if (m_services.model->runs().contains(m_stem))
            m_runKind = m_services.model->runs().value(m_stem).kind;
        connect(m_services.model, &Model::runChanged, this, [this](const QString &stem) {
            if (stem == m_stem)
                runChanged();
        });
        connect(m_services.model, &Model::chatChanged, this, [this](const QString &stem) {
            if (stem == m_stem)
                Q_EMIT changed();
        });
        connect(m_services.model, &Model::busyChanged, this, &RecordingDetailModel::changed);
    }
    if (m_services.review)
        connect(m_services.review, &ReviewStore::ledgerChanged, this, &RecordingDetailModel::changed);
    // The posts store announces on the thread that saved.
    connect(
        &PostsNotifier::shared(), &PostsNotifier::postsChanged, this,
        [this](const QString &stem) {
            if (stem.isEmpty() || stem == m_stem)
                readPosts();
        },
        Qt::QueuedConnection);
}

RecordingDetailModel::~RecordingDetailModel() = default;

QString RecordingDetailModel::workspace() const
{
    return m_services.store ? m_services.store->workspace() : QString();
}

QDateTime RecordingDetailModel::now() const
{
    return m_services.clock();
}

void RecordingDetailModel::shown()
{
    // The media stack is started for a pane on screen, not for a selection
    // the pane has not been made for yet.
    makePlayer();
    load();
    if (m_watcher)
        m_watcher->start();
    if (!m_seeded) {
        m_seeded = true;
        if (m_services.lastTab && m_services.lastTab->contains(m_stem))
            setTab(m_services.lastTab->value(m_stem));
        else
            setTab(DetailRules::defaultTab(int(m_reels.size()), pendingCount(), int(m_posts.size())));
    }
    if (m_proposed)
        m_proposed->shown();
    m_transcript->setVisible(true);
}

void RecordingDetailModel::makePlayer()
{
    if (m_player || m_recording.url.isEmpty())
        return;
    m_player = std::make_unique<PlayerController>(playable());
    PlayerController *player = m_player.get();
    connect(player, &PlayerController::stopAtChanged, this, [this, player] {
        playerStopAtChanged(player->stopAt().has_value());
        feedViews();
    });
    connect(player, &PlayerController::currentTimeChanged, m_transcript.get(),
            [this, player] { m_transcript->setCurrentTime(player->currentTime()); });
    connect(m_transcript.get(), &TranscriptModel::playFrom, player, &PlayerController::playFrom);
    Q_EMIT playerChanged();
}

QUrl RecordingDetailModel::playable() const
{
    return recordingNow() ? QUrl() : QUrl::fromLocalFile(m_recording.url);
}

// The review views get the pane's values again whenever the pane changes;
// each one compares and passes on only what differs.
void RecordingDetailModel::makeViews()
{
    const bool audioOnly = m_recording.sidecar && m_recording.sidecar->audioOnly.value_or(false);
    if (m_services.postActions) {
        m_postsView = std::make_unique<PostsModel>(
            PostCardModel::Services{m_services.postActions, m_services.review, m_services.autoPostImages}, workspace(),
            m_stem, audioOnly);
        // A card saved its post: the counts and the linked rows follow.
        connect(m_postsView.get(), &PostsModel::changed, this, &RecordingDetailModel::readPosts);
    }
    m_filterBar = std::make_unique<ContentFilterModel>();
    connect(m_filterBar.get(), &ContentFilterModel::filterPicked, this, &RecordingDetailModel::setFilter);
    if (m_services.renderQueue) {
        UserDefaults defaults = m_services.defaults.value_or(UserDefaults::standard(RecorderEnvironment::contentId));
        m_proposed = std::make_unique<ProposedReelsModel>(m_stem, *m_services.renderQueue,
                                                          DismissedMoments(std::move(defaults)), m_services.bundle);
        connect(m_proposed.get(), &ProposedReelsModel::render, this, &RecordingDetailModel::renderClips);
        connect(m_proposed.get(), &ProposedReelsModel::previewRequested, this, [this](double start, double end) {
            if (m_player)
                m_player->play(start, end);
        });
        connect(m_proposed.get(), &ProposedReelsModel::stopRequested, this, [this] {
            if (m_player)
                m_player->pause();
        });
        connect(m_services.renderQueue, &RenderQueueRunner::stateChanged, this, &RecordingDetailModel::feedViews);
    }
    if (m_services.review && m_services.store) {
        m_grid = std::make_unique<ReelsGridModel>(m_stem, *m_services.review, m_services.store->thumbsDir(),
                                                  m_services.bundle, m_services.clock);
        m_grid->setRerender([this](const QStringList &ids) {
            return m_services.model ? m_services.model->rerender(ids, m_recording.url) : QStringList();
        });
        connect(m_grid.get(), &ReelsGridModel::playRequested, this, &RecordingDetailModel::playReel);
    }
    connect(this, &RecordingDetailModel::changed, this, &RecordingDetailModel::feedViews);
    connect(this, &RecordingDetailModel::playerChanged, this, &RecordingDetailModel::feedViews);
    feedViews();
}

void RecordingDetailModel::feedViews()
{
    const bool busy = m_services.model && m_services.model->busy();
    if (m_postsView) {
        m_postsView->setAudioOnly(m_recording.sidecar && m_recording.sidecar->audioOnly.value_or(false));
        m_postsView->setReels(contentReels());
        // The posts view matches a post's clip as the post spells it; the
        // pane knows the pending clips in their normal form.
        const QSet<QString> pendingIDs = pendingClipIDs();
        QStringList pending;
        for (const ContentIdeas::Post &post : contentPosts()) {
            if (post.sourceClip && pendingIDs.contains(ClipID::normalized(*post.sourceClip)))
                pending.append(*post.sourceClip);
        }
        pending.removeDuplicates();
        pending.sort();
        m_postsView->setPendingClips(pending);
    }
    if (m_filterBar) {
        m_filterBar->setFilter(m_filter);
        m_filterBar->setCounts(ContentIdeas::counts(contentReels(), contentPosts()));
        m_filterBar->setReadyLine(readyLine());
    }
    if (m_proposed) {
        m_proposed->setShortlist(shortlist());
        m_proposed->setRendered(rendered());
        m_proposed->setRendering(rendering());
        m_proposed->setBusy(busy);
        QHash<QString, int> linked;
        if (shortlist()) {
            for (const Shortlist::Clip &clip : shortlist()->clips)
                linked.insert(clip.id, int(linkedPostIDs(clip.id).size()));
        }
        m_proposed->setLinkedCounts(linked);
        m_proposed->setPlayerStopAt(m_player ? m_player->stopAt() : std::nullopt);
    }
    if (m_grid) {
        m_grid->setBusy(busy);
        m_grid->setOffloaded(m_recording.offload.has_value());
        m_grid->setVideoMissing(m_recording.videoMissing);
    }
}

void RecordingDetailModel::hidden()
{
    if (m_player)
        m_player->pause();
    if (m_watcher)
        m_watcher->stop();
    m_transcript->setVisible(false);
}

void RecordingDetailModel::load()
{
    const QStringList reels = Recording::reelFiles(m_stem, workspace());
    const bool grew = m_loaded && reels.size() > m_reels.size();
    m_reels = reels;
    m_loaded = true;
    // Also when unchanged: the grid reads its posters and lengths again.
    if (m_grid)
        m_grid->setReels(m_reels);
    // Only growth after the first load is a new reel: the first load fills
    // the pane's empty start and must not override the remembered tab.
    if (grew)
        setTab(Tab::Reels);
    readPosts();
}

void RecordingDetailModel::readPosts()
{
    const PostsStore::Read read = PostsStore::read(m_stem, workspace());
    m_posts = read.posts();
    m_postsUnreadable = read.state == PostsStore::Read::State::unreadable;
    if (m_postsView)
        m_postsView->reload();
    Q_EMIT changed();
    Q_EMIT postsReloaded();
}

void RecordingDetailModel::recordingsChanged()
{
    if (!m_services.store)
        return;
    for (const Recording &recording : m_services.store->recordings()) {
        if (recording.stem != m_stem || recording == m_recording)
            continue;
        const bool statusChanged = !(recording.status == m_recording.status);
        const QUrl shown = playable();
        m_recording = recording;
        // The capture ended (its .mov became an .mp4, or was finished as it
        // is): the player opens the final file.
        if (m_player && playable() != shown)
            m_player->reopen(playable());
        m_transcript->setRecording(m_recording);
        m_banner->setUrl(m_recording.url);
        if (m_seeded)
            makePlayer();
        if (statusChanged)
            load();
        Q_EMIT changed();
        return;
    }
}

void RecordingDetailModel::runChanged()
{
    std::optional<RunStatus::Kind> kind;
    if (m_services.model->runs().contains(m_stem))
        kind = m_services.model->runs().value(m_stem).kind;
    if (kind != m_runKind) {
        m_runKind = kind;
        load();
        if (m_watcher)
            m_watcher->reload(false);
    }
    Q_EMIT changed();
}

void RecordingDetailModel::shortlistChanged()
{
    if (DetailRules::shortlistSwitches(clips(), rendered(), m_userPickedTab, int(m_reels.size())))
        setTab(Tab::Reels);
    readPosts();
}

void RecordingDetailModel::setTab(Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    if (m_services.lastTab)
        m_services.lastTab->insert(m_stem, tab);
    Q_EMIT tabChanged();
}

void RecordingDetailModel::pickTab(const QString &tab)
{
    const std::optional<Tab> picked = DetailRules::tabFromRaw(tab);
    if (!picked)
        return;
    m_userPickedTab = true;
    setTab(*picked);
}

void RecordingDetailModel::playerStopAtChanged(bool hasStopAt)
{
    if (!hasStopAt || m_tab != Tab::Reels)
        return;
    setTab(Tab::Source);
    Q_EMIT previewSwitched();
}

// ---- Header ----

QString RecordingDetailModel::title() const
{
    return m_recording.title(now());
}

DetailRules::Gates RecordingDetailModel::gates() const
{
    return {
        .offloaded = m_recording.offload.has_value(),
        .videoMissing = m_recording.videoMissing,
        .running = running(),
        .recordingNow = recordingNow(),
        .blockReason = m_services.model ? m_services.model->blockReason(m_recording.url) : std::nullopt,
    };
}

bool RecordingDetailModel::running() const
{
    const bool modelRuns = m_services.model && m_services.model->isRunning(m_recording.url);
    return modelRuns || m_services.transcriber->isActive(m_stem);
}

bool RecordingDetailModel::hasFirstBatch() const
{
    return shortlist().has_value() || !m_reels.isEmpty();
}

QString RecordingDetailModel::rediscoverTooltip() const
{
    return reprocessBlock().value_or(QStringLiteral("Re-analyse this call with your current rules"));
}

QString RecordingDetailModel::discoverTitle() const
{
    return hasFirstBatch() ? QStringLiteral("Discover more content") : QStringLiteral("Discover content");
}

void RecordingDetailModel::setConfirmReprocess(bool confirm)
{
    if (confirm == m_confirmReprocess)
        return;
    m_confirmReprocess = confirm;
    Q_EMIT confirmReprocessChanged();
}

void RecordingDetailModel::findReels()
{
    if (m_services.model && discoverEnabled())
        m_services.model->findReels();
}

void RecordingDetailModel::rediscover()
{
    setConfirmReprocess(false);
    if (m_services.model)
        m_services.model->send(QStringLiteral("REPROCESS"), m_recording.url);
}

// ---- Tabs and content ----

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

// ---- Menu ----

QStringList RecordingDetailModel::rerenderable() const
{
    if (m_recording.offload || m_recording.videoMissing || !m_services.review || !m_services.review->ledgerRead())
        return {};
    return RenderedReels::rerenderable(m_reels, m_services.review->ledger());
}

bool RecordingDetailModel::publishEnabled() const
{
    return m_services.model && !m_services.model->busy();
}

bool RecordingDetailModel::offloadEnabled() const
{
    return !m_services.offloadBlock || !m_services.offloadBlock(m_recording);
}

void RecordingDetailModel::revealRecording()
{
    if (!m_recording.videoMissing)
        m_services.reveal({m_recording.url});
}

void RecordingDetailModel::revealReels()
{
    if (!m_reels.isEmpty())
        m_services.reveal(m_reels);
}

void RecordingDetailModel::openMedia()
{
    if (!m_recording.videoMissing)
        m_services.open(m_recording.url);
}

void RecordingDetailModel::openOutputFolder()
{
    m_services.open(workspace() + QStringLiteral("/output"));
}

void RecordingDetailModel::editBrand()
{
    m_services.open(workspace() + QStringLiteral("/brand.md"));
}

void RecordingDetailModel::rerenderAll()
{
    if (!m_services.review || running())
        return;
    Model *model = m_services.model;
    const QString url = m_recording.url;
    RenderedReels::sendRerender(rerenderable(), *m_services.review, [model, url](const QStringList &ids) {
        return model ? model->rerender(ids, url) : QStringList();
    });
}

void RecordingDetailModel::publishQueued()
{
    if (publishEnabled())
        m_services.model->publishQueuedNow();
}

void RecordingDetailModel::requestDelete()
{
    if (deleteEnabled())
        Q_EMIT deleteRequested(m_stem);
}

// ---- Source call ----

QVariantList RecordingDetailModel::facts() const
{
    QVariantList rows;
    for (const DetailFacts::Row &row : DetailFacts::of(m_recording, now()).rows)
        rows.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}});
    return rows;
}

QString RecordingDetailModel::room() const
{
    return DetailFacts::of(m_recording, now()).room.value_or(QString());
}

QString RecordingDetailModel::callName() const
{
    return DetailFacts::of(m_recording, now()).callName.value_or(QString());
}

QStringList RecordingDetailModel::warnings() const
{
    return DetailFacts::of(m_recording, now()).warnings;
}

QString RecordingDetailModel::transcriptStatus() const
{
    TranscriptStatus::Queue queue = TranscriptStatus::Queue::Idle;
    switch (m_services.transcriber->state(m_stem).kind) {
    case Transcriber::State::Kind::Running:
        queue = TranscriptStatus::Queue::Running;
        break;
    case Transcriber::State::Kind::Queued:
        queue = TranscriptStatus::Queue::Queued;
        break;
    case Transcriber::State::Kind::Idle:
    case Transcriber::State::Kind::Failed:
        break;
    }
    const std::optional<QString> path = DetailPaths::jobFile(workspace(), m_stem, QStringLiteral("call_ts.txt"));
    const TranscriptFile file = path ? TranscriptFile::probe(*path) : TranscriptFile{};
    return TranscriptStatus::text(queue, m_recording.offload.has_value(), file);
}

void RecordingDetailModel::copyRoom()
{
    const QString code = room();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(code);
    m_roomCopied = true;
    Q_EMIT roomCopiedChanged();
    // A later copy doesn't cancel this reset.
    QTimer::singleShot(m_services.roomCopiedReset, this, [this] {
        if (!m_roomCopied)
            return;
        m_roomCopied = false;
        Q_EMIT roomCopiedChanged();
    });
}
