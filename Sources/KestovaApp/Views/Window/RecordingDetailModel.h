#pragma once

#include "Clips/Shortlist.h"
#include "ContentIdeas.h"
#include "DetailRules.h"
#include "Recording.h"
#include "RunStatus.h"
#include "SocialPost.h"
#include "State/Workspace.h"
#include "Transcription/AIClient.h"
#include "UserDefaults.h"
#include "Views/Banners/RunBannerModel.h"
#include "Views/Recording/ContentFilterModel.h"
#include "Views/Recording/PlayerController.h"
#include "Views/Recording/TranscriptModel.h"
#include "Views/Recording/UnavailableSourceModel.h"
#include "Views/Review/PostsModel.h"
#include "Views/Review/ProposedReelsModel.h"
#include "Views/Review/ReelsGridModel.h"
#include "Views/Sheets/OffloadSheetModel.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AIHealth;
class AutoPostImages;
class FastFindStatus;
class Model;
class PostActions;
class RecordingStore;
class RenderQueueRunner;
class ReviewStore;
class ShortlistWatcher;

// Everything the detail pane of one selected recording shows and does: its
// header and discover actions, the two tabs and which one is up, the
// "Content" tab's lists (rendered reels, proposed clips, posts) and the
// callbacks of the content views, the more-actions menu, and the "Source
// call" tab's facts and transcript. Made fresh for each selected stem and
// deleted with its pane; only the last tab of each stem outlives it.
// Handlers compare old and new values, so an initial value fires none.
// Main thread.
class RecordingDetailModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the main window for the selected recording")
    // Header.
    Q_PROPERTY(QString stem READ stem CONSTANT)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString stateChip READ stateChip NOTIFY changed)
    Q_PROPERTY(bool hasFirstBatch READ hasFirstBatch NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool rediscoverEnabled READ rediscoverEnabled NOTIFY changed)
    Q_PROPERTY(QString rediscoverTooltip READ rediscoverTooltip NOTIFY changed)
    Q_PROPERTY(QString discoverTitle READ discoverTitle NOTIFY changed)
    Q_PROPERTY(bool discoverEnabled READ discoverEnabled NOTIFY changed)
    Q_PROPERTY(QString findReelsHelp READ findReelsHelp NOTIFY changed)
    Q_PROPERTY(bool confirmReprocess READ confirmReprocess WRITE setConfirmReprocess NOTIFY confirmReprocessChanged)
    // Tabs.
    Q_PROPERTY(QString tab READ tabName NOTIFY tabChanged)
    Q_PROPERTY(int contentBadge READ contentBadge NOTIFY changed)
    // Content tab.
    Q_PROPERTY(QString filter READ filterName WRITE setFilterName NOTIFY changed)
    Q_PROPERTY(QVariantMap filterCounts READ filterCounts NOTIFY changed)
    Q_PROPERTY(QString readyLine READ readyLineText NOTIFY changed)
    Q_PROPERTY(QStringList reelFiles READ reelFiles NOTIFY changed)
    Q_PROPERTY(bool showEmptyState READ showEmptyState NOTIFY changed)
    Q_PROPERTY(bool noShortlistWritten READ noShortlistWritten NOTIFY changed)
    // Whether "Make content automatically after each call" is on, as the
    // window's switch says; the empty state's words follow it.
    Q_PROPERTY(bool autoContent READ autoContent WRITE setAutoContent NOTIFY changed)
    Q_PROPERTY(QString emptyNote READ emptyNote NOTIFY changed)
    Q_PROPERTY(bool emptyDisabled READ discoverDisabled NOTIFY changed)
    Q_PROPERTY(bool showRenderedReels READ showRenderedReels NOTIFY changed)
    Q_PROPERTY(bool showProposed READ showProposed NOTIFY changed)
    Q_PROPERTY(bool showPostsByIdea READ showPostsByIdea NOTIFY changed)
    Q_PROPERTY(bool showNoPostsNote READ showNoPostsNote NOTIFY changed)
    Q_PROPERTY(QString playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(QString playingTitle READ playingTitle NOTIFY playingChanged)
    Q_PROPERTY(QUrl playingUrl READ playingUrl NOTIFY playingChanged)
    Q_PROPERTY(bool offloading READ offloading WRITE setOffloading NOTIFY offloadingChanged)
    // The offload sheet's model while `offloading`, when the pane can make one.
    Q_PROPERTY(OffloadSheetModel *offloadSheet READ offloadSheet NOTIFY offloadingChanged)
    // The review views' models, made with the pane; null when the pane was
    // made without what one of them needs.
    Q_PROPERTY(PostsModel *posts READ posts CONSTANT)
    Q_PROPERTY(ContentFilterModel *filterBar READ filterBar CONSTANT)
    Q_PROPERTY(ProposedReelsModel *proposedReels READ proposedReels CONSTANT)
    Q_PROPERTY(ReelsGridModel *reelsGrid READ reelsGrid CONSTANT)
    // More-actions menu.
    Q_PROPERTY(bool mediaEntriesEnabled READ mediaEntriesEnabled NOTIFY changed)
    Q_PROPERTY(int rerenderCount READ rerenderCount NOTIFY changed)
    Q_PROPERTY(bool publishEnabled READ publishEnabled NOTIFY changed)
    Q_PROPERTY(bool offloadEnabled READ offloadEnabled NOTIFY changed)
    Q_PROPERTY(bool deleteEnabled READ deleteEnabled NOTIFY changed)
    // Source call tab.
    Q_PROPERTY(bool videoMissing READ videoMissing NOTIFY changed)
    // The video is missing or can't be read: the tab shows why in place of
    // the player and the transcript.
    Q_PROPERTY(bool sourceUnavailable READ sourceUnavailable NOTIFY changed)
    // What shows in place of the player while the source is unavailable;
    // null without a store.
    Q_PROPERTY(UnavailableSourceModel *unavailableSource READ unavailableSource CONSTANT)
    Q_PROPERTY(bool recordingNow READ recordingNow NOTIFY changed)
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed)
    Q_PROPERTY(QString room READ room NOTIFY changed)
    Q_PROPERTY(QString callName READ callName NOTIFY changed)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY changed)
    Q_PROPERTY(QString transcriptStatus READ transcriptStatus NOTIFY changed)
    Q_PROPERTY(bool roomCopied READ roomCopied NOTIFY roomCopiedChanged)
    Q_PROPERTY(TranscriptModel *transcript READ transcript CONSTANT)
    Q_PROPERTY(RunBannerModel *runBanner READ runBanner CONSTANT)
    // The one player of the recording's source video: the "Source call"
    // tab, the transcript and the clip previews share it.
    Q_PROPERTY(PlayerController *player READ player NOTIFY playerChanged)
    // The turn that stands the player's picture upright, as the video
    // output takes it: degrees, clockwise.
    Q_PROPERTY(int videoOrientation READ videoOrientation NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    using Tab = DetailRules::Tab;

    static constexpr std::chrono::milliseconds roomCopiedReset{1500};

    // What the pane works with; the composition root hands its own objects,
    // a test its fakes. `lastTab` outlives every pane.
    struct Services
    {
        Model *model = nullptr;
        RecordingStore *store = nullptr;
        Transcriber *transcriber = nullptr;
        FastFindStatus *findStatus = nullptr;
        AIHealth *health = nullptr;
        ReviewStore *review = nullptr;
        RenderQueueRunner *renderQueue = nullptr;
        QHash<QString, Tab> *lastTab = nullptr;
        Clock clock{};
        // Shows the files selected in the file manager; opens a file or
        // folder with its default application. FileManager::shared()'s when
        // empty, which tells the window when the desktop refuses.
        std::function<void(const QStringList &files)> reveal{};
        std::function<void(const QString &path)> open{};
        // Why the recording's source can't be offloaded now, or none.
        std::function<std::optional<QString>(const Recording &)> offloadBlock{};
        // The offload sheet's model for the recording, made when the sheet opens.
        std::function<OffloadSheetModel *(const Recording &)> makeOffloadSheet{};
        // Called by the shortlist watcher when new reel files appear.
        std::function<void(const QString &stem, const QString &workspace)> applyReplacements{};
        std::chrono::milliseconds shortlistPoll{2000};
        std::chrono::milliseconds roomCopiedReset = RecordingDetailModel::roomCopiedReset;
        std::chrono::milliseconds transcriptCopiedReset{2000};
        std::chrono::milliseconds bannerTick{1000};
        // The post cards' actions and pending pictures: no posts view without
        // the actions.
        PostActions *postActions = nullptr;
        AutoPostImages *autoPostImages = nullptr;
        // Where the removed proposals are remembered; the application's own
        // defaults when none.
        std::optional<UserDefaults> defaults{};
        // The templates' resource folder.
        std::optional<QString> bundle = Workspace::resourceBundle();
        // This copy has an address for the Kestova service.
        bool hasService = AIClient().hasAddress();
    };

    RecordingDetailModel(Services services, QString stem, QObject *parent = nullptr);
    ~RecordingDetailModel() override;

    // The pane came on screen / left it.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void hidden();

    const Recording &recording() const { return m_recording; }
    QString stem() const { return m_stem; }
    QString url() const { return m_recording.url; }
    QString title() const;
    QString stateChip() const { return DetailRules::stateChip(gates()); }
    DetailRules::Gates gates() const;
    bool hasFirstBatch() const;
    bool running() const;
    std::optional<QString> reprocessBlock() const { return DetailRules::reprocessBlock(gates()); }
    bool rediscoverEnabled() const { return !reprocessBlock(); }
    QString rediscoverTooltip() const;
    QString discoverTitle() const;
    bool discoverDisabled() const { return DetailRules::discoverDisabled(gates()); }
    bool discoverEnabled() const { return !discoverDisabled(); }
    QString findReelsHelp() const { return DetailRules::findReelsHelp(gates()); }
    bool confirmReprocess() const { return m_confirmReprocess; }
    void setConfirmReprocess(bool confirm);

    Tab tab() const { return m_tab; }
    QString tabName() const { return DetailRules::rawValue(m_tab); }
    bool userPickedTab() const { return m_userPickedTab; }
    int pendingCount() const;
    int contentBadge() const;

    // Inputs of the content views.
    const QStringList &reelFiles() const { return m_reels; }
    const QList<SocialPost> &socialPosts() const { return m_posts; }
    const std::optional<Shortlist> &shortlist() const;
    // The `ClipID` normal forms of the clips that have a reel file, and of
    // those queued or rendering in the render queue.
    QSet<QString> rendered() const;
    QSet<QString> rendering() const;
    ContentIdeas::Filter filter() const { return m_filter; }
    void setFilter(ContentIdeas::Filter filter);
    QString filterName() const { return ContentIdeas::rawValue(m_filter); }
    void setFilterName(const QString &name);
    QList<ContentIdeas::Reel> contentReels() const;
    QList<ContentIdeas::Post> contentPosts() const;
    QSet<QString> pendingClipIDs() const;
    QList<ContentIdeas::Idea> otherPostIdeas() const;
    std::optional<QString> readyLine() const;
    QString readyLineText() const { return readyLine().value_or(QString()); }
    QVariantMap filterCounts() const;
    // The ids of the posts shown under a proposed clip, rejected ones last.
    Q_INVOKABLE QStringList linkedPostIDs(const QString &clipID) const;
    bool showEmptyState() const;
    bool noShortlistWritten() const;
    bool autoContent() const { return m_autoContent; }
    void setAutoContent(bool on);
    QString emptyNote() const
    {
        return DetailRules::emptyNote(noShortlistWritten(), m_services.hasService, m_autoContent);
    }
    bool showRenderedReels() const;
    bool showProposed() const;
    bool showPostsByIdea() const;
    bool showNoPostsNote() const;
    QString playing() const { return m_playing; }
    void setPlaying(const QString &file);
    QString playingTitle() const;
    QUrl playingUrl() const { return m_playing.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_playing); }
    bool offloading() const { return m_offloading; }
    OffloadSheetModel *offloadSheet() const { return m_offloadSheet; }
    UnavailableSourceModel *unavailableSource() const { return m_unavailable; }
    void setOffloading(bool offloading);
    PostsModel *posts() const { return m_postsView.get(); }
    ContentFilterModel *filterBar() const { return m_filterBar.get(); }
    ProposedReelsModel *proposedReels() const { return m_proposed.get(); }
    ReelsGridModel *reelsGrid() const { return m_grid.get(); }

    // Menu.
    bool mediaEntriesEnabled() const { return !m_recording.videoMissing; }
    QStringList rerenderable() const;
    int rerenderCount() const { return int(rerenderable().size()); }
    bool publishEnabled() const;
    bool offloadEnabled() const;
    bool deleteEnabled() const { return !m_recording.status.callUnderWay(); }

    // Source call.
    bool videoMissing() const { return m_recording.videoMissing; }
    bool sourceUnavailable() const
    {
        return m_recording.videoMissing || m_recording.unreadable != Recording::Unreadable::None;
    }
    bool recordingNow() const { return m_recording.status.kind == Recording::Status::Kind::Recording; }
    QVariantList facts() const;
    QString room() const;
    QString callName() const;
    QStringList warnings() const;
    QString transcriptStatus() const;
    bool roomCopied() const { return m_roomCopied; }
    TranscriptModel *transcript() const { return m_transcript.get(); }
    RunBannerModel *runBanner() const { return m_banner.get(); }
    PlayerController *player() const { return m_player.get(); }
    int videoOrientation() const { return m_recording.probe ? m_recording.probe->quarterTurns * 90 : 0; }

    // ---- Actions ----
    Q_INVOKABLE void pickTab(const QString &tab);
    Q_INVOKABLE void findReels();
    Q_INVOKABLE void rediscover();
    Q_INVOKABLE void cancelRediscover() { setConfirmReprocess(false); }
    // Content views' callbacks.
    Q_INVOKABLE void renderClips(const QStringList &ids);
    Q_INVOKABLE void playReel(const QString &file) { setPlaying(file); }
    Q_INVOKABLE void scheduleReel(const QString &file);
    Q_INVOKABLE void rerenderReels(const QStringList &ids);
    Q_INVOKABLE void reloadPosts();
    // The pane's player got a stop time (a clip preview) or lost it.
    Q_INVOKABLE void playerStopAtChanged(bool hasStopAt);
    // Menu entries.
    Q_INVOKABLE void revealRecording();
    Q_INVOKABLE void revealReels();
    Q_INVOKABLE void openMedia();
    Q_INVOKABLE void openOutputFolder();
    Q_INVOKABLE void rerenderAll();
    Q_INVOKABLE void editBrand();
    Q_INVOKABLE void publishQueued();
    Q_INVOKABLE void offload() { setOffloading(true); }
    Q_INVOKABLE void requestDelete();
    Q_INVOKABLE void copyRoom();

Q_SIGNALS:
    void changed();
    void tabChanged();
    void confirmReprocessChanged();
    void playingChanged();
    void offloadingChanged();
    void roomCopiedChanged();
    // The posts were read again (the content views rebuild their cards).
    void postsReloaded();
    // The switch to "Source call" that a clip preview asked for (animated).
    void previewSwitched();
    // The main window's delete sheet is to open for this recording.
    void deleteRequested(const QString &stem);
    void playerChanged();

private:
    void setTab(Tab tab);
    void makePlayer();
    // What the player shows: nothing while the capture still writes the
    // file, then the recording's file.
    QUrl playable() const;
    void load();
    void readPosts();
    void recordingsChanged();
    void runChanged();
    void shortlistChanged();
    void makeViews();
    void feedViews();
    QString workspace() const;
    DetailRules::Clips clips() const;
    QDateTime now() const;

    Services m_services;
    const QString m_stem;
    Recording m_recording;
    std::unique_ptr<ShortlistWatcher> m_watcher; // none for an unsafe stem
    std::unique_ptr<TranscriptModel> m_transcript;
    std::unique_ptr<RunBannerModel> m_banner;
    std::unique_ptr<PlayerController> m_player; // once shown, with the recording's file known
    std::unique_ptr<PostsModel> m_postsView;
    std::unique_ptr<ContentFilterModel> m_filterBar;
    std::unique_ptr<ProposedReelsModel> m_proposed;
    std::unique_ptr<ReelsGridModel> m_grid;

    QStringList m_reels;
    bool m_loaded = false;
    QList<SocialPost> m_posts;
    bool m_postsUnreadable = false;
    Tab m_tab = Tab::Reels;
    bool m_userPickedTab = false;
    bool m_shown = false; // once on screen: the player may be made
    std::optional<RunStatus::Kind> m_runKind;
    QString m_playing;
    ContentIdeas::Filter m_filter = ContentIdeas::Filter::All;
    bool m_confirmReprocess = false;
    bool m_autoContent = true;
    bool m_offloading = false;
    QPointer<OffloadSheetModel> m_offloadSheet;
    UnavailableSourceModel *m_unavailable = nullptr; // a child
    bool m_roomCopied = false;
};
