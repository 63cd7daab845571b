// The detail pane of one recording: what it is made of, how it follows the
// recording, its run and its shortlist, its tabs and its header. The
// "Content" tab, the more-actions menu and the "Source call" tab are in
// files of their own.

#include "Views/Window/RecordingDetailModel.h"

#include "App/Model.h"
#include "ClipID.h"
#include "Clips/ShortlistWatcher.h"
#include "Ledger/PostsStore.h"
#include "Ledger/ReviewStore.h"
#include "Library/RecordingStore.h"
#include "RecorderAgent/RecorderEnvironment.h"
#include "Rendering/RenderQueueRunner.h"
#include "Transcription/Transcriber.h"
#include "Views/Banners/RunBannerModel.h"
#include "Views/Recording/FileManager.h"
#include "Views/Recording/TranscriptModel.h"

#include <QFileInfo>
#include <QUrl>

RecordingDetailModel::RecordingDetailModel(Services services, QString stem, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_stem(std::move(stem))
{
    if (!m_services.clock)
        m_services.clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_services.open) {
        m_services.open = [](const QString &path) {
            if (FileManager *files = FileManager::shared())
                files->open(path);
        };
    }
    if (!m_services.reveal) {
        m_services.reveal = [](const QStringList &paths) {
            if (FileManager *files = FileManager::shared())
                files->reveal(paths);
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

    // The starting tab is known before the pane is made, so the pane is made
    // with that tab's content only: the remembered one, else the rule's pick
    // from what the recording has. The transcript is read meanwhile (on a
    // worker), for the pane to show it as it comes.
    m_transcript->load();
    load();
    if (m_services.lastTab && m_services.lastTab->contains(m_stem))
        setTab(m_services.lastTab->value(m_stem));
    else
        setTab(DetailRules::defaultTab(int(m_reels.size()), pendingCount(), int(m_posts.size())));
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
    // the pane has not been made for yet. The file is opened at once, before
    // the pane's tab makes the player's view: its first frame decodes while
    // the tab is made and drawn. Showing again reads the reels and posts
    // again; the first time, the model read them when it was made.
    const bool again = m_shown;
    m_shown = true;
    makePlayer();
    if (m_player)
        m_player->open();
    if (again)
        load();
    if (m_watcher)
        m_watcher->start();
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
        if (m_shown)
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
        .unreadable = m_recording.unreadableReason(),
        .running = running(),
        .recordingNow = recordingNow(),
        .pausedForRoom = m_recording.status.kind == Recording::Status::Kind::Paused,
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
    if (!m_services.model || !discoverEnabled())
        return;
    // The search answers on "Content": its progress, what it found, or why
    // it could not run (no service, a file that can't be read). Pressed on
    // the call's tab, the button would otherwise seem to do nothing.
    setTab(Tab::Reels);
    m_services.model->findReels();
}

void RecordingDetailModel::rediscover()
{
    setConfirmReprocess(false);
    if (m_services.model)
        m_services.model->send(QStringLiteral("REPROCESS"), m_recording.url);
}
