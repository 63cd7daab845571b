#include "Account/ReferralCenter.h"
#include "Library/RecordingStore.h"
#include "ListedRecordings.h"
#include "LocalPath.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "Transcription/Transcriber.h"
#include "Views/Setup/Onboarding.h"
#include "Views/Shared/ProgramContext.h"
#include "Views/Window/MainWindowModel.h"
#include "Views/Window/RecordingListModel.h"
#include "Views/Window/SidebarModel.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(KestovaPlugin)

namespace {

// The rail drawn offscreen over models whose recordings the test gives.
class RecordingsSidebarView : public ::testing::Test, protected ListedRecordings, protected ProgramContext
{
protected:
    ModelAccess access()
    {
        return {.selected = [this] { return selected; },
                .select = [this](const std::optional<QString> &url) { selected = url; },
                .reconcileSelection = {},
                .refresh = {},
                .isRunning = {},
                .blockReason = {},
                .startPipeline = {}};
    }

    QQuickItem *load(QmlView &view)
    {
        QQuickItem *rail = view.load(QStringLiteral("Kestova"), QStringLiteral("RecordingsSidebar"),
                                     {{QStringLiteral("sidebar"), QVariant::fromValue(&sidebar)},
                                      {QStringLiteral("window"), QVariant::fromValue(&window)}},
                                     260);
        if (rail)
            rail->setHeight(640);
        view.window().resize(260, 640);
        return rail;
    }

    QString text(QmlView &view, const char *name)
    {
        return view.find(QString::fromUtf8(name))->property("text").toString();
    }

    Transcriber transcriber;
    UserDefaults defaults{home.path(QStringLiteral("defaults.ini"))};
    Onboarding onboarding{defaults};
    ReferralCenter referrals{AccountService(
        {.client = nullptr, .apiURL = {}, .vault = nullptr, .defaults = UserDefaults(QString()), .now = {}})};
    std::optional<QString> selected;
    RecordingListModel list{
        {.store = &store, .transcriber = &transcriber, .autoFind = nullptr, .model = access(), .now = {}}};
    SidebarModel sidebar{
        {.recordings = &list, .onboarding = &onboarding, .model = access(), .defaults = defaults, .fullyHandled = {}}};
    MainWindowModel window{{.store = &store,
                            .onboarding = &onboarding,
                            .referrals = &referrals,
                            .model = access(),
                            .defaults = defaults,
                            .now = {}}};
};

TEST_F(RecordingsSidebarView, EmptyAndFilledWithoutWarnings)
{
    QmlView view;
    ASSERT_TRUE(load(view));
    EXPECT_EQ(text(view, "count"), QStringLiteral("0"));
    EXPECT_EQ(text(view, "emptyNote"),
              QStringLiteral("Nothing recorded yet. Take a call in any app, or drop a video here."));
    EXPECT_TRUE(view.find(QStringLiteral("emptyNote"))->isVisible());
    view.savePng(QStringLiteral("sidebar-empty"));

    Recording call{.stem = QStringLiteral("2026-12-01_1000"),
                   .url = QStringLiteral("/v/2026-12-01_1000.mp4"),
                   .fileSize = 12'300'000,
                   .status = Recording::Status::rendered(1)};
    call.probe = VideoProbe{.duration = 1520, .width = 1280, .height = 720, .fps = 30};
    Recording live{.stem = QStringLiteral("2026-12-02_1000"),
                   .url = QStringLiteral("/v/2026-12-02_1000.mov"),
                   .status = {Recording::Status::Kind::Recording}};
    publish({live, call});
    selected = call.url;
    list.selectionChanged();
    EXPECT_EQ(text(view, "count"), QStringLiteral("2"));
    EXPECT_FALSE(view.find(QStringLiteral("emptyNote"))->isVisible());
    // What a row shows only sometimes is made only then: the live call's
    // pill has its pulsing dot, the finished call's has none.
    QQuickItem *liveDot = view.find(QStringLiteral("row0"))->findChild<QQuickItem *>(QStringLiteral("dot"));
    ASSERT_TRUE(liveDot);
    EXPECT_TRUE(liveDot->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("row1"))->findChild<QQuickItem *>(QStringLiteral("dot")));
    view.savePng(QStringLiteral("sidebar-recordings"));

    // Blanks show the clear button but keep every row; clearing empties the field.
    QQuickItem *clear = view.find(QStringLiteral("clearSearch"));
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());
    list.setQuery(QStringLiteral("   "));
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(list.rowCount(), 2);
    list.setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(text(view, "emptyNote"), QStringLiteral("No recording matches “zzz”."));
    QMetaObject::invokeMethod(clear, "clicked");
    EXPECT_EQ(list.query(), QString());
    EXPECT_EQ(view.find(QStringLiteral("search"))->property("text").toString(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(list.rowCount(), 2);

    // The menus are made on first use: a recording's (for the live call
    // "Delete…" is off) and the settings menu with its setup steps.
    QQuickItem *rail = view.item();
    QQuickItem *liveRow = view.find(QStringLiteral("row0"));
    ASSERT_TRUE(liveRow);
    QMetaObject::invokeMethod(rail, "openRecordingMenu", Q_ARG(QVariant, QVariant::fromValue(liveRow)));
    QObject *recordingMenu = rail->findChild<QObject *>(QStringLiteral("recordingMenu"));
    ASSERT_TRUE(recordingMenu);
    ASSERT_TRUE(waitFor([&] { return recordingMenu->property("opened").toBool(); }));
    view.savePng(QStringLiteral("sidebar-recording-menu"));
    QMetaObject::invokeMethod(recordingMenu, "close");
    QMetaObject::invokeMethod(rail, "openSettingsMenu");
    QObject *settingsMenu = rail->findChild<QObject *>(QStringLiteral("settingsMenu"));
    ASSERT_TRUE(settingsMenu);
    ASSERT_TRUE(waitFor([&] { return settingsMenu->property("opened").toBool(); }));
    QMetaObject::invokeMethod(settingsMenu, "close");

    // A drag with files over the list shows where to drop.
    view.find(QStringLiteral("recordingList"))->setProperty("dropTargeted", true);
    EXPECT_TRUE(view.find(QStringLiteral("dropOverlay"))->isVisible());
    view.savePng(QStringLiteral("sidebar-drop"));
    view.expectNoWarnings();
}

// A switch of the settings menu whose change can't be saved keeps what is
// stored and says why under the list, until a change is saved.
TEST_F(RecordingsSidebarView, ASwitchWhoseChangeIsNotSavedSaysWhy)
{
    QmlView view;
    ASSERT_TRUE(load(view));
    QQuickItem *note = view.find(QStringLiteral("switchProblem"));
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisible());

    // A folder where the preferences file belongs: it can't be read, so it
    // is not written over, and the switch, which the user may have turned
    // off there, counts as off.
    QFile::remove(defaults.filePath());
    ASSERT_TRUE(QDir().mkpath(defaults.filePath()));
    sidebar.setAutoTranscribe(true);
    EXPECT_FALSE(sidebar.autoTranscribe());
    EXPECT_EQ(text(view, "switchProblem"), defaults.filePath() + QStringLiteral(" can't be read; fix or remove it."));
    EXPECT_TRUE(note->isVisible());
    view.savePng(QStringLiteral("sidebar-switch-not-saved"));

    ASSERT_TRUE(QDir(defaults.filePath()).removeRecursively());
    sidebar.setAutoTranscribe(false);
    EXPECT_FALSE(sidebar.autoTranscribe());
    EXPECT_FALSE(note->isVisible());
    // The write that was refused is logged, and nothing else.
    const QString refused = QStringLiteral("Couldn't save autoTranscribe in ");
    EXPECT_EQ(view.warnings().filter(refused).size(), 1) << view.warnings().join(u'\n').toStdString();
    view.expectNoWarnings({refused});
}

// A row as wide as the rail gives it (its 260 points less the list's
// margins): the length and size show whole beside whatever pill and
// discovery chip there is, or above them when they don't fit beside.
TEST(RecordingRowView, LengthAndSizeShowWholeBesideOrAboveThePill)
{
    const struct
    {
        const char *facts;
        const char *pill;
        const char *ready;
        bool besideFacts;
    } cases[] = {
        {"34 s · 2 KB", "New", "", true},
        {"34 s · 12.3 MB", "Transcription failed", "", false},
        {"1 h 02 min · 1.24 GB", "Transcribing…", "", false},
        {"25 min · 12.3 MB", "12 reels", "3 pieces ready", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.facts);
        QmlView view;
        QQuickItem *row = view.load(QStringLiteral("Kestova"), QStringLiteral("RecordingRow"),
                                    {{QStringLiteral("title"), QStringLiteral("Weekly sync")},
                                     {QStringLiteral("facts"), QString::fromUtf8(c.facts)},
                                     {QStringLiteral("pillLabel"), QString::fromUtf8(c.pill)},
                                     {QStringLiteral("ready"), QString::fromUtf8(c.ready)}},
                                    240);
        ASSERT_TRUE(row);
        view.grab();
        QQuickItem *facts = view.find(QStringLiteral("facts"));
        QQuickItem *pill = view.find(QStringLiteral("pill"));
        ASSERT_TRUE(facts && pill);
        EXPECT_FALSE(facts->property("truncated").toBool()) << facts->property("text").toString().toStdString();
        const QRectF text = facts->mapRectToItem(row, QRectF(0, 0, facts->implicitWidth(), facts->height()));
        const QRectF badge = pill->mapRectToItem(row, QRectF(0, 0, pill->width(), pill->height()));
        for (const QRectF &part : {text, badge}) {
            EXPECT_GE(part.left(), 0);
            EXPECT_LE(part.right(), row->width() - 10 + 0.5);
            EXPECT_LE(part.bottom(), row->height());
        }
        EXPECT_FALSE(text.intersects(badge));
        EXPECT_EQ(badge.top() < text.bottom(), c.besideFacts);
        if (QString::fromUtf8(c.pill) == QStringLiteral("Transcription failed"))
            view.savePng(QStringLiteral("recording-row-failed-at-least-width"));
        view.expectNoWarnings();
    }
}

TEST_F(RecordingsSidebarView, StillsAreMadeForTheRowsThatComeIntoView)
{
    // Offloaded calls: each shows the still kept in the state folder.
    QDir().mkpath(home.path(QStringLiteral("state/stills")));
    QList<Recording> calls;
    for (int day = 1; day <= 40; ++day) {
        const QString stem = QDate(2026, 10, 1).addDays(40 - day).toString(QStringLiteral("yyyy-MM-dd_1000"));
        QImage still(64, 36, QImage::Format_RGB32);
        still.fill(QColor::fromHsv(day * 9 % 360, 180, 200));
        ASSERT_TRUE(still.save(home.path(QStringLiteral("state/stills/") + stem + QStringLiteral(".jpg"))));
        calls.append(Recording{.stem = stem,
                               .url = QStringLiteral("/v/") + stem + QStringLiteral(".mp4"),
                               .fileSize = 1000,
                               .status = Recording::Status::rendered(1),
                               .videoMissing = true});
    }
    QmlView view;
    ASSERT_TRUE(load(view));
    publish(calls);
    QQuickItem *list = view.find(QStringLiteral("recordingList"));
    ASSERT_TRUE(list);
    const auto shownStills = [&] {
        QStringList stems;
        for (const Recording &call : std::as_const(calls)) {
            if (store.thumbnails().contains(call.stem))
                stems.append(call.stem);
        }
        return stems;
    };
    ASSERT_TRUE(waitFor([&] { return shownStills().contains(calls.first().stem); }));
    EXPECT_LT(shownStills().size(), 20) << "stills made for rows out of view";
    EXPECT_FALSE(shownStills().contains(calls.last().stem));

    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(waitFor([&] { return shownStills().contains(calls.last().stem); }));
    view.savePng(QStringLiteral("sidebar-scrolled-stills"));
    view.expectNoWarnings();
}

TEST_F(RecordingsSidebarView, AStillShowsWhateverItsRecordingsNameHolds)
{
    // Names an address could take apart: a "#", a "?", a "%", a byte that
    // is not UTF-8 (kept as the file system has it).
    const QStringList stems{QStringLiteral("talk #1"), QStringLiteral("why?"), QStringLiteral("100% real"),
                            KVSupport::LocalPath::fromNative("caf\xe9")};
    QDir().mkpath(home.path(QStringLiteral("state/stills")));
    QList<Recording> calls;
    for (const QString &stem : stems) {
        QImage still(64, 36, QImage::Format_RGB32);
        still.fill(Qt::darkCyan);
        ASSERT_TRUE(still.save(home.path(QStringLiteral("state/stills/") + stem + QStringLiteral(".jpg"))));
        calls.append(Recording{.stem = stem,
                               .url = QStringLiteral("/v/") + stem + QStringLiteral(".mp4"),
                               .fileSize = 1000,
                               .status = {Recording::Status::Kind::New},
                               .videoMissing = true});
    }
    QmlView view;
    ASSERT_TRUE(load(view));
    publish(calls);
    // Each row's picture loads: its address leads back to its own still.
    const auto loaded = [&] {
        int ready = 0;
        for (QQuickItem *still : view.findAll(QStringLiteral("still")))
            ready += still->isVisible() && still->property("status").toInt() == 1; // Image.Ready
        return ready;
    };
    EXPECT_TRUE(waitFor([&] { return loaded() == int(stems.size()); })) << loaded();
    view.savePng(QStringLiteral("sidebar-odd-names"));
    view.expectNoWarnings();
}

} // namespace
