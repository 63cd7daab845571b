#include "Views/Window/MainWindowModel.h"

#include "Account/ReferralCenter.h"
#include "Library/RecordingStore.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "Transcription/Transcriber.h"
#include "Views/Setup/Onboarding.h"
#include "Views/Sheets/DeleteRecordingModel.h"
#include "Views/Window/RecordingListModel.h"
#include "Views/Window/SidebarModel.h"
#include "Views/Window/WindowGeometry.h"
#include "WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The main window's models over a real recordings folder, a real store and
// the home's real Trash, with the Model's selection rules.
class MainWindowTest : public ::testing::Test
{
protected:
    QString folder() const { return m_home.videos() + QStringLiteral("/Kestova"); }
    QString workspace() const { return m_home.path(QStringLiteral("workspace")); }
    QString url(const QString &stem) const { return folder() + u'/' + stem + QStringLiteral(".mp4"); }

    // A finished call: media and sidecar; `jobs` adds its job folder.
    void addCall(const QString &stem, bool finished = true, bool jobs = false)
    {
        QDir().mkpath(folder());
        writeFile(url(stem), QByteArray(2048, 'x'));
        writeFile(folder() + u'/' + stem + QStringLiteral(".json"),
                  QByteArray(R"({"startedAt": "2026-12-01T10:00:00Z", "endedAt": )") +
                      (finished ? QByteArray(R"("2026-12-01T10:20:00Z"})") : QByteArray("null}")));
        if (jobs)
            QDir().mkpath(workspace() + QStringLiteral("/jobs/") + stem);
    }

    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void rescan()
    {
        bool applied = false;
        store.refresh([&] { applied = true; });
        ASSERT_TRUE(waitFor([&] { return applied; }));
    }

    QStringList trashed() const
    {
        QStringList names;
        QDirIterator it(m_home.dataHome() + QStringLiteral("/Trash/files"), QDir::AllEntries | QDir::NoDotAndDotDot);
        while (it.hasNext())
            names.append(QFileInfo(it.next()).fileName());
        names.sort();
        return names;
    }

    // The Model's rule: a selection that no longer resolves moves to the newest.
    void reconcile()
    {
        ++reconciles;
        QStringList urls;
        for (const Recording &recording : store.recordings())
            urls.append(recording.url);
        if (selected && !urls.contains(*selected))
            selected.reset();
        if (!selected && !urls.isEmpty())
            selected = urls.first();
    }

    ModelAccess access()
    {
        return ModelAccess{
            .selected = [this] { return selected; },
            .select = [this](const std::optional<QString> &url) { selected = url; },
            .reconcileSelection = [this] { reconcile(); },
            .refresh =
                [this](std::function<void()> done) {
                    ++refreshes;
                    done();
                },
            .isRunning = {},
            .blockReason = {},
            .startPipeline = [this] { ++pipelineStarts; },
        };
    }

    MainWindowModel::Sources sources()
    {
        return {.store = &store,
                .onboarding = &onboarding,
                .referrals = &referrals,
                .model = access(),
                .defaults = defaults,
                .now = {}};
    }

    TempHome m_home;
    UserDefaults defaults{m_home.path(QStringLiteral("defaults.ini"))};
    RecordingStore store{folder(), workspace(), m_home.path(QStringLiteral("state/thumbs")),
                         m_home.path(QStringLiteral("state"))};
    Onboarding onboarding{defaults};
    ReferralCenter referrals{AccountService(
        {.client = nullptr, .apiURL = {}, .vault = nullptr, .defaults = UserDefaults(QString()), .now = {}})};
    Transcriber transcriber;
    std::optional<QString> selected;
    int reconciles = 0;
    int refreshes = 0;
    int pipelineStarts = 0;
};

TEST_F(MainWindowTest, SelectionFollowsTheFolder)
{
    MainWindowModel window(sources());
    rescan();
    EXPECT_EQ(selected, std::nullopt); // an empty folder selects nothing
    EXPECT_EQ(window.detailStem(), QString());

    // A first recording becomes selected and shown.
    addCall(QStringLiteral("2026-12-01_1000"));
    rescan();
    EXPECT_EQ(selected, url(QStringLiteral("2026-12-01_1000")));
    window.selectionChanged();
    EXPECT_EQ(window.detailStem(), QStringLiteral("2026-12-01_1000"));

    // A changed field of the selected recording keeps its pane.
    QSignalSpy detailChanges(&window, &MainWindowModel::detailChanged);
    writeFile(workspace() + QStringLiteral("/jobs/2026-12-01_1000/words_all.json"), "[]");
    rescan();
    EXPECT_EQ(store.recordings().constFirst().status.kind, Recording::Status::Kind::Transcribed);
    EXPECT_EQ(detailChanges.count(), 0);
    // With nothing selected the Delete key asks nothing.
    selected.reset();
    window.selectionChanged();
    window.deleteSelected();
    EXPECT_EQ(window.deleting(), nullptr);
    reconcile();
    window.selectionChanged();

    // Its files removed outside the program: the newest remaining one.
    addCall(QStringLiteral("2026-12-02_1000"));
    addCall(QStringLiteral("2026-11-30_1000"));
    rescan();
    EXPECT_EQ(selected, url(QStringLiteral("2026-12-01_1000")));
    QFile::remove(url(QStringLiteral("2026-12-01_1000")));
    QFile::remove(folder() + QStringLiteral("/2026-12-01_1000.json"));
    rescan();
    EXPECT_EQ(selected, url(QStringLiteral("2026-12-02_1000")));
}

TEST_F(MainWindowTest, EachSelectedStemGetsAFreshDetailModel)
{
    QHash<QString, DetailRules::Tab> lastTab;
    MainWindowModel::Sources withDetail = sources();
    withDetail.makeDetail = [&](const QString &stem) {
        return new RecordingDetailModel({.store = &store, .transcriber = &transcriber, .lastTab = &lastTab}, stem);
    };
    MainWindowModel window(withDetail);
    EXPECT_EQ(window.detail(), nullptr);
    addCall(QStringLiteral("2026-12-01_1000"));
    addCall(QStringLiteral("2026-12-02_1000"));
    rescan();
    window.selectionChanged();
    QPointer<RecordingDetailModel> first = window.detail();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stem(), QStringLiteral("2026-12-02_1000"));

    // A rescan that keeps the selection keeps the pane's model.
    rescan();
    EXPECT_EQ(window.detail(), first);

    // Another recording: a new model; the old one goes on a later turn, after its view.
    selected = url(QStringLiteral("2026-12-01_1000"));
    window.selectionChanged();
    ASSERT_TRUE(window.detail());
    EXPECT_EQ(window.detail()->stem(), QStringLiteral("2026-12-01_1000"));
    EXPECT_TRUE(first) << "still there while its view goes";
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));

    // The pane's "Delete…" opens the window's delete sheet for its recording.
    window.detail()->requestDelete();
    ASSERT_TRUE(window.deleting());
}

TEST_F(MainWindowTest, DeletingTheSelectedRecordingSelectsTheNewestRemainingAtOnce)
{
    addCall(QStringLiteral("2026-12-03_1000"), true, true);
    addCall(QStringLiteral("2026-12-02_1000"));
    addCall(QStringLiteral("2026-12-01_1000"));
    MainWindowModel window(sources());
    rescan();
    ASSERT_EQ(selected, url(QStringLiteral("2026-12-03_1000")));

    window.deleteSelected();
    DeleteRecordingModel *sheet = window.deleting();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->derivedLabel(), QStringLiteral("Also delete its transcript"));
    EXPECT_EQ(sheet->summary().section(QStringLiteral(" · "), 1),
              QStringLiteral("2 KB moves to the Trash, along with its sidecar. You can put it back from there."));
    sheet->confirm();
    // Before any rescan: the store no longer lists it, the next one is selected.
    EXPECT_EQ(selected, url(QStringLiteral("2026-12-02_1000")));
    EXPECT_EQ(window.detailStem(), QStringLiteral("2026-12-02_1000"));
    EXPECT_EQ(store.recordings().size(), 2);
    EXPECT_EQ(trashed(), (QStringList{QStringLiteral("2026-12-03_1000"), QStringLiteral("2026-12-03_1000.json"),
                                      QStringLiteral("2026-12-03_1000.mp4")}));
    ASSERT_TRUE(waitFor([&] { return window.deleting() == nullptr; }));

    // Deleting another recording keeps the selection, media and sidecar only.
    window.requestDelete(url(QStringLiteral("2026-12-01_1000")));
    ASSERT_TRUE(window.deleting());
    window.deleting()->setAlsoDerived(false);
    window.deleting()->confirm();
    EXPECT_EQ(selected, url(QStringLiteral("2026-12-02_1000")));
    EXPECT_EQ(trashed().size(), 5);

    // Cancelling changes nothing.
    window.deleteSelected();
    ASSERT_TRUE(window.deleting());
    window.deleting()->cancel();
    EXPECT_EQ(window.deleting(), nullptr);
    EXPECT_EQ(store.recordings().size(), 1);

    // The last one: nothing left to show.
    window.deleteSelected();
    window.deleting()->confirm();
    EXPECT_EQ(selected, std::nullopt);
    EXPECT_EQ(window.detailStem(), QString());
    rescan();
    EXPECT_TRUE(store.recordings().isEmpty());
}

TEST_F(MainWindowTest, DeleteSheetRefusesACallStillRecordingAndKeepsFailures)
{
    addCall(QStringLiteral("2026-12-03_1000"), false);
    addCall(QStringLiteral("2026-12-02_1000"));
    store.setRecorderActivity({.source = RecorderActivity::Source::Told,
                               .heardAt = QDateTime::currentDateTime(),
                               .writing = {QStringLiteral("2026-12-03_1000")}});
    MainWindowModel window(sources());
    rescan();
    window.requestDelete(url(QStringLiteral("2026-12-03_1000")));
    ASSERT_TRUE(window.deleting());
    EXPECT_TRUE(window.deleting()->stillRecording());
    window.deleting()->confirm();
    EXPECT_EQ(store.recordings().size(), 2);
    EXPECT_TRUE(trashed().isEmpty());
    window.closeDelete();

    // A failed move shows its sentence and the sheet stays.
    int deletedCalls = 0;
    bool dismissed = false;
    const Recording target = store.recordings().at(1);
    DeleteRecordingModel failing(
        target, workspace(),
        [](const Recording &, RecordingTrash::Scope) {
            return std::optional<RecordingTrash::Error>(RecordingTrash::Error{QStringLiteral("Permission denied")});
        },
        [&] { dismissed = true; }, [&] { ++deletedCalls; }, QDateTime::currentDateTimeUtc());
    failing.confirm();
    EXPECT_EQ(failing.error(), QStringLiteral("Permission denied"));
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(deletedCalls, 0);

    // Unknown URLs open nothing.
    window.requestDelete(url(QStringLiteral("nope")));
    EXPECT_EQ(window.deleting(), nullptr);
}

TEST(DeleteRecording, DerivedSummary)
{
    TempHome home;
    const QString workspace = home.path(QStringLiteral("workspace"));
    QDir().mkpath(workspace + QStringLiteral("/jobs/with-jobs"));
    const struct
    {
        const char *stem;
        Recording::Status status;
        const char *summary;
        const char *label;
    } cases[] = {
        {"with-jobs", Recording::Status::rendered(3), "transcript and 3 reels",
         "Also delete its transcript and 3 reels"},
        {"one", Recording::Status::rendered(1), "1 reel", "Also delete its 1 reel"},
        {"new", {}, "nothing derived yet", "Also delete its transcript and reels (nothing derived yet)"},
        {"with-jobs", {}, "transcript", "Also delete its transcript"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stem);
        const Recording recording{.stem = QString::fromUtf8(c.stem), .status = c.status};
        EXPECT_EQ(DeleteRecordingModel::derivedSummary(recording, workspace), QString::fromUtf8(c.summary));
        EXPECT_EQ(DeleteRecordingModel::derivedLabel(recording, workspace), QString::fromUtf8(c.label));
    }
}

TEST_F(MainWindowTest, ShowingRenewsTheReferralTestAndStartsThePipeline)
{
    MainWindowModel window(sources());
    EXPECT_FALSE(referrals.isOnboarded());
    window.shown();
    EXPECT_EQ(pipelineStarts, 1);
    EXPECT_FALSE(referrals.isOnboarded()); // the wizard is not finished
    onboarding.finish();
    EXPECT_TRUE(referrals.isOnboarded());
    onboarding.setReopened(true);
    EXPECT_FALSE(referrals.isOnboarded());
    window.shown();
    EXPECT_EQ(pipelineStarts, 2); // the pipeline itself runs once per process

    // The test holds the wizard state weakly.
    auto other = std::make_unique<Onboarding>(defaults);
    other->finish();
    MainWindowModel::Sources withOther = sources();
    withOther.onboarding = other.get();
    MainWindowModel second(withOther);
    second.shown();
    EXPECT_TRUE(referrals.isOnboarded());
    other.reset();
    EXPECT_FALSE(referrals.isOnboarded());
}

TEST_F(MainWindowTest, GeometryIsSavedAndRestoredOnTheScreen)
{
    MainWindowModel window(sources());
    const QRect screen(0, 0, 1920, 1080);
    // Nothing saved: the default size, centred.
    QVariantMap placed = window.restoreGeometry(screen, true);
    EXPECT_EQ(placed.value(QStringLiteral("width")).toInt(), 1440);
    EXPECT_EQ(placed.value(QStringLiteral("x")).toInt(), 240);

    window.saveGeometry(QRect(100, 50, 1300, 800), false);
    MainWindowModel later(sources()); // the next start
    placed = later.restoreGeometry(screen, true);
    EXPECT_EQ(QRect(placed.value(QStringLiteral("x")).toInt(), placed.value(QStringLiteral("y")).toInt(),
                    placed.value(QStringLiteral("width")).toInt(), placed.value(QStringLiteral("height")).toInt()),
              QRect(100, 50, 1300, 800));
    // Maximised keeps the size to come back to.
    later.saveGeometry(QRect(0, 0, 1920, 1080), true);
    placed = later.restoreGeometry(screen, true);
    EXPECT_EQ(placed.value(QStringLiteral("width")).toInt(), 1300);
    EXPECT_TRUE(placed.value(QStringLiteral("maximized")).toBool());
}

TEST(WindowGeometry, RestoreKeepsTheWindowOnTheScreenAndAtItsMinimum)
{
    const QRect screen(0, 0, 1920, 1080);
    const auto stored = [](QRect frame) { return WindowGeometry{.frame = frame, .maximized = false}; };
    const struct
    {
        const char *name;
        std::optional<WindowGeometry> stored;
        QRect available;
        bool canPlace;
        QRect frame;
    } cases[] = {
        {"as saved", stored({100, 100, 1300, 800}), screen, true, {100, 100, 1300, 800}},
        {"off the right edge", stored({1500, 100, 1300, 800}), screen, true, {620, 100, 1300, 800}},
        {"above and left", stored({-400, -50, 1300, 800}), screen, true, {0, 0, 1300, 800}},
        {"too small", stored({10, 10, 300, 200}), screen, true, {10, 10, 1200, 740}},
        {"too big", stored({0, 0, 4000, 3000}), screen, true, {0, 0, 1920, 1080}},
        {"second screen", stored({2000, 100, 1300, 800}), QRect(1920, 0, 2560, 1440), true, {2000, 100, 1300, 800}},
        {"no position (Wayland)", stored({1500, 100, 1300, 800}), screen, false, {310, 140, 1300, 800}},
        {"nothing saved", std::nullopt, screen, true, {240, 90, 1440, 900}},
        // A laptop screen smaller than the minimum (1920 × 1080 at 150 %,
        // less a panel): the window fits it, and a first start too.
        {"small screen", stored({0, 0, 1300, 800}), QRect(0, 32, 1280, 688), true, {0, 32, 1280, 688}},
        {"small screen, too small", stored({0, 0, 300, 200}), QRect(0, 32, 1280, 688), true, {0, 32, 1200, 640}},
        {"small screen, nothing saved", std::nullopt, QRect(0, 32, 1280, 688), true, {0, 32, 1280, 688}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowGeometry::restore(c.stored, c.available, QSize(1440, 900), c.canPlace).frame, c.frame);
    }
    // At scale 1.5 a 1600 × 1000 screen is 1067 × 667 points, which would
    // map to 1601 × 1001 pixels: the window stays a point smaller, within
    // the screen. A ratio whose points map back exactly loses nothing.
    EXPECT_EQ(WindowGeometry::restore(std::nullopt, QRect(0, 0, 1067, 667), QSize(1440, 900), true, 1.5).frame,
              QRect(0, 0, 1066, 666));
    EXPECT_EQ(
        WindowGeometry::restore(stored({0, 0, 4000, 3000}), QRect(0, 0, 1067, 667), QSize(1440, 900), true, 1.5).frame,
        QRect(0, 0, 1066, 666));
    for (const qreal ratio : {1.0, 1.5, 2.0})
        EXPECT_EQ(WindowGeometry::within(QRect(0, 32, 1280, 688), ratio), QRect(0, 32, 1280, 688)) << ratio;
    // The least size leaves the desktop room for a title bar on such a
    // screen, and is the content's own wherever that fits.
    EXPECT_EQ(WindowGeometry::minimumOn(QRect(0, 32, 1280, 688)), QSize(1200, 640));
    EXPECT_EQ(WindowGeometry::minimumOn(QRect(0, 32, 1366, 736), QSize(980, 680)), QSize(980, 680));
    EXPECT_EQ(WindowGeometry::minimumOn(screen), WindowGeometry::minimum);
    // Stored values that are not a geometry are ignored.
    for (const char *json : {R"({"x": 1, "y": 2, "width": 3})", R"({"x": 1, "y": 2, "width": 0, "height": 5,
        "maximized": false})",
                             R"({"x": "1", "y": 2, "width": 3, "height": 5, "maximized": false})", R"([])",
                             R"({"x": 1.5, "y": 2, "width": 3, "height": 5, "maximized": false})"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(WindowGeometry::fromJson(QJsonDocument::fromJson(json).isArray()
                                               ? QJsonValue(QJsonDocument::fromJson(json).array())
                                               : QJsonValue(QJsonDocument::fromJson(json).object())),
                  std::nullopt);
    }
}

TEST_F(MainWindowTest, SidebarSwitchesStepsSheetsAndMoves)
{
    addCall(QStringLiteral("2026-12-03_1000"));
    addCall(QStringLiteral("2026-12-02_1000"));
    addCall(QStringLiteral("2026-12-01_1000"));
    rescan();
    RecordingListModel list(
        {.store = &store, .transcriber = &transcriber, .autoFind = nullptr, .model = access(), .now = {}});
    QStringList handled;
    SidebarModel sidebar(
        {.recordings = &list, .onboarding = &onboarding, .model = access(), .defaults = defaults, .fullyHandled = [&] {
             return handled;
         }});

    // The switches are on while their keys are absent, and write flags.
    EXPECT_TRUE(sidebar.autoTranscribe());
    EXPECT_TRUE(sidebar.autoFindReels());
    sidebar.setAutoTranscribe(false);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("autoTranscribe")), false);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("autoFindReels")), std::nullopt);

    // Keys move through the rows shown.
    const struct
    {
        SidebarModel::Move move;
        const char *stem;
    } moves[] = {
        {SidebarModel::Move::Down, "2026-12-03_1000"}, // nothing selected: the first
        {SidebarModel::Move::Down, "2026-12-02_1000"}, {SidebarModel::Move::End, "2026-12-01_1000"},
        {SidebarModel::Move::Down, "2026-12-01_1000"}, {SidebarModel::Move::Up, "2026-12-02_1000"},
        {SidebarModel::Move::Home, "2026-12-03_1000"}, {SidebarModel::Move::Up, "2026-12-03_1000"},
    };
    for (const auto &m : moves) {
        sidebar.move(m.move);
        list.selectionChanged();
        EXPECT_EQ(selected, url(QString::fromUtf8(m.stem)));
    }
    list.setQuery(QStringLiteral("12-01"));
    sidebar.move(SidebarModel::Move::Home);
    EXPECT_EQ(selected, url(QStringLiteral("2026-12-01_1000")));

    // Drops keep the files that may be imported; none opens nothing.
    sidebar.drop({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))});
    EXPECT_FALSE(sidebar.importing());
    sidebar.drop({QUrl::fromLocalFile(QStringLiteral("/tmp/a.MOV")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/c.m4a")), QUrl(QStringLiteral("https://x/y.mp4"))});
    EXPECT_TRUE(sidebar.importing());
    EXPECT_EQ(sidebar.importFiles(), (QStringList{QStringLiteral("/tmp/a.MOV"), QStringLiteral("/tmp/c.m4a")}));
    sidebar.closeImport();
    sidebar.addMedia();
    EXPECT_TRUE(sidebar.importing());
    EXPECT_TRUE(sidebar.importFiles().isEmpty());

    // The bulk offload opens also without a call; one call resets the bulk flag.
    sidebar.offloadAllHandled();
    EXPECT_TRUE(sidebar.offloading());
    EXPECT_TRUE(sidebar.bulkOffload());
    EXPECT_TRUE(sidebar.offloadTargets().isEmpty());
    sidebar.closeOffload();
    EXPECT_TRUE(sidebar.bulkOffload());
    sidebar.offloadOne(url(QStringLiteral("2026-12-02_1000")));
    EXPECT_FALSE(sidebar.bulkOffload());
    EXPECT_EQ(sidebar.offloadTargets(), QStringList{url(QStringLiteral("2026-12-02_1000"))});

    // A setup step shows the wizard again at that step, saved.
    onboarding.finish();
    const QVariantList steps = sidebar.setupSteps();
    ASSERT_EQ(steps.size(), 8);
    EXPECT_EQ(steps.at(5).toMap().value(QStringLiteral("title")), QStringLiteral("Connect Buffer"));
    EXPECT_EQ(steps.at(7).toMap().value(QStringLiteral("title")), QStringLiteral("All set"));
    sidebar.reopenStep(QStringLiteral("brandInterview"));
    EXPECT_TRUE(onboarding.reopened());
    EXPECT_EQ(onboarding.current(), QStringLiteral("brandInterview"));
    EXPECT_EQ(defaults.value(Onboarding::key()).toObject().value(QStringLiteral("current")),
              QStringLiteral("brandInterview"));

    sidebar.refresh();
    EXPECT_EQ(refreshes, 1);
}

} // namespace
