// The import and offload sheets, the panel of a call without video, and the
// rail's drop, drawn offscreen; any QML warning fails.

#include "Account/ReferralCenter.h"
#include "Library/OffloadStore.h"
#include "Library/RecordingTrash.h"
#include "LocalPath.h"
#include "OffloadWorld.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "Transcription/Transcriber.h"
#include "Views/Brand/ViewImages.h"
#include "Views/Recording/UnavailableSourceModel.h"
#include "Views/Setup/Onboarding.h"
#include "Views/Shared/ProgramContext.h"
#include "Views/Sheets/ImportSheetModel.h"
#include "Views/Window/MainWindowModel.h"
#include "Views/Window/RecordingListModel.h"
#include "Views/Window/SidebarModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// A sheet as the rail and the pane show it: made shown, over a window.
QByteArray sheetHost(const char *sheet)
{
    return QByteArrayLiteral("import QtQuick\nimport Kestova\nItem {\n    id: host\n    width: 1200; height: 740\n"
                             "    property QtObject sheetModel\n    property bool showing: true\n") +
           sheet +
           QByteArrayLiteral(" {\n        shown: host.showing\n        model: host.sheetModel\n"
                             "        onDismissed: host.showing = false\n    }\n}\n");
}

class ImportOffloadViews : public ::testing::Test, protected OffloadWorld, protected ProgramContext
{
protected:
    // The sheet in a window of the main window's smallest size, its content
    // inside its frame.
    QQuickItem *openSheet(QmlView &view, const char *sheet, const char *name, QObject *model)
    {
        QQuickItem *host =
            view.loadData(sheetHost(sheet), {{QStringLiteral("sheetModel"), QVariant::fromValue(model)}}, 1200);
        if (!host)
            return nullptr;
        host->setHeight(740);
        showWindow(view, 1200, 740);
        QObject *popup = host->findChild<QObject *>(QString::fromLatin1(name));
        if (!popup || !waitFor([&] { return popup->property("opened").toBool(); }))
            return nullptr;
        EXPECT_EQ(QmlView::outsideFrame(popup), QStringList()) << name;
        return host;
    }
    // Shown, so that the window's overlay (where sheets go) has its size.
    static void showWindow(QmlView &view, int width, int height)
    {
        view.window().resize(width, height);
        view.window().show();
        view.window().requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view.window()));
    }
    static QQuickItem *one(QmlView &view, const QString &name)
    {
        const QList<QQuickItem *> found = view.findAll(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QString text(QmlView &view, const QString &name)
    {
        QQuickItem *item = one(view, name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    static bool shown(QmlView &view, const QString &name)
    {
        QQuickItem *item = one(view, name);
        return item && item->isVisible();
    }
};

TEST_F(ImportOffloadViews, ImportSheetEmptyWithFilesAndWithAnError)
{
    ImportSheetModel::Services services{
        .recordingsDir = recordings(), .now = {}, .refresh = {}, .select = {}, .hooks = {}};
    {
        ImportSheetModel empty(services, {});
        QmlView view;
        ASSERT_TRUE(openSheet(view, "ImportSheet", "importSheet", &empty));
        EXPECT_TRUE(shown(view, QStringLiteral("chooseFile")));
        EXPECT_FALSE(one(view, QStringLiteral("add"))->isEnabled());
        view.savePng(QStringLiteral("import-sheet-empty"));
        view.expectNoWarnings();
    }

    ImportSheetModel model(services,
                           {home.path(QStringLiteral("Team sync.mp4")), home.path(QStringLiteral("gone.m4a"))});
    QmlView view;
    ASSERT_TRUE(openSheet(view, "ImportSheet", "importSheet", &model));
    EXPECT_FALSE(shown(view, QStringLiteral("chooseFile")));
    EXPECT_EQ(view.findAll(QStringLiteral("name")).size(), 2);
    EXPECT_FALSE(one(view, QStringLiteral("add"))->isEnabled());
    // Ticking the box lets Add start.
    QMetaObject::invokeMethod(one(view, QStringLiteral("consent")), "toggle");
    QMetaObject::invokeMethod(one(view, QStringLiteral("consent")), "toggled");
    EXPECT_TRUE(model.consent());
    EXPECT_TRUE(one(view, QStringLiteral("add"))->isEnabled());
    view.savePng(QStringLiteral("import-sheet-files"));

    QMetaObject::invokeMethod(one(view, QStringLiteral("add")), "clicked");
    ASSERT_TRUE(waitFor([&] { return !model.error().isEmpty(); }));
    EXPECT_TRUE(shown(view, QStringLiteral("error")));
    EXPECT_EQ(text(view, QStringLiteral("error")), QStringLiteral("Couldn't copy the file: No such file or directory"));
    view.savePng(QStringLiteral("import-sheet-error"));
    view.expectNoWarnings();
}

TEST_F(ImportOffloadViews, OffloadSheetSingleBulkNothingLostAndError)
{
    const QString first = QStringLiteral("2025-03-01_1015");
    const QString second = QStringLiteral("2025-03-02_1015");
    addCall(first, 10'000, 2'000, {QStringLiteral("A_pricing.mp4")});
    propose(first, {QStringLiteral("a:Pricing"), QStringLiteral("b:Churn"), QStringLiteral("c:Onboarding")});
    addCall(second, 3'000'000);
    const Recording firstCall = listed(first);
    const Recording secondCall = listed(second);

    {
        OffloadSheetModel single({secondCall}, false, services());
        QmlView view;
        ASSERT_TRUE(openSheet(view, "OffloadSheet", "offloadSheet", &single));
        EXPECT_FALSE(shown(view, QStringLiteral("calls")));
        EXPECT_FALSE(shown(view, QStringLiteral("lostHeading")));
        EXPECT_TRUE(one(view, QStringLiteral("confirm"))->isEnabled());
        view.savePng(QStringLiteral("offload-sheet-single"));
        view.expectNoWarnings();
    }
    {
        OffloadSheetModel lost({firstCall}, false, services());
        QmlView view;
        ASSERT_TRUE(openSheet(view, "OffloadSheet", "offloadSheet", &lost));
        EXPECT_TRUE(shown(view, QStringLiteral("lostHeading")));
        EXPECT_EQ(text(view, QStringLiteral("lost1")), QStringLiteral("• c · Onboarding"));
        view.savePng(QStringLiteral("offload-sheet-lost"));
        view.expectNoWarnings();
    }
    {
        OffloadSheetModel nothing({}, true, services());
        QmlView view;
        ASSERT_TRUE(openSheet(view, "OffloadSheet", "offloadSheet", &nothing));
        EXPECT_TRUE(shown(view, QStringLiteral("emptyNote")));
        EXPECT_FALSE(shown(view, QStringLiteral("summary")));
        EXPECT_FALSE(one(view, QStringLiteral("confirm"))->isEnabled());
        view.savePng(QStringLiteral("offload-sheet-nothing"));
        view.expectNoWarnings();
    }

    Offload::Services refusing = services();
    refusing.moveToTrash = [&](const QString &path) -> std::optional<QString> {
        if (path.endsWith(second + QStringLiteral(".mp4")))
            return QStringLiteral("Permission denied");
        return RecordingTrash::moveItem(path);
    };
    OffloadSheetModel bulk({firstCall, secondCall}, true, refusing);
    QmlView view;
    QQuickItem *host = openSheet(view, "OffloadSheet", "offloadSheet", &bulk);
    ASSERT_TRUE(host);
    EXPECT_TRUE(shown(view, QStringLiteral("calls")));
    EXPECT_EQ(text(view, QStringLiteral("lost0")),
              QStringLiteral("• ") + title(firstCall) + QStringLiteral(": b · Churn"));
    view.savePng(QStringLiteral("offload-sheet-bulk"));

    QMetaObject::invokeMethod(one(view, QStringLiteral("confirm")), "clicked");
    ASSERT_TRUE(waitFor([&] { return !bulk.working(); }));
    EXPECT_TRUE(shown(view, QStringLiteral("error")));
    EXPECT_TRUE(host->property("showing").toBool());
    view.savePng(QStringLiteral("offload-sheet-error"));
    view.expectNoWarnings();
}

TEST_F(ImportOffloadViews, PanelOfAnOffloadedCallWithAPortraitStillAndOfAMissingVideo)
{
    const QString offloaded = QStringLiteral("2025-03-01_1015");
    const QString failed = QStringLiteral("2025-03-02_1015");
    writeFile(recordings() + u'/' + offloaded + QStringLiteral(".json"),
              R"({"startedAt": "2025-03-01T10:15:00Z", "endedAt": "2025-03-01T10:45:00Z"})");
    ASSERT_FALSE(OffloadStore::save({{offloaded, OffloadRecord{.offloadedAt = now,
                                                               .sizeBefore = 532'000'000,
                                                               .duration = 1520,
                                                               .startedAt = std::nullopt,
                                                               .videoName = offloaded + QStringLiteral(".mp4")}}},
                                    state()));
    QImage portrait(360, 640, QImage::Format_RGB32);
    portrait.fill(QColor(0x3a, 0x5f, 0x8c));
    QPainter(&portrait).fillRect(QRect(40, 200, 280, 240), QColor(0xd4, 0xaf, 0x5f));
    QDir().mkpath(state() + QStringLiteral("/stills"));
    ASSERT_TRUE(portrait.save(state() + QStringLiteral("/stills/") + offloaded + QStringLiteral(".jpg")));
    writeFile(recordings() + u'/' + failed + QStringLiteral(".json"), R"({"endedAt": null})");
    scanned();
    ASSERT_TRUE(waitFor([&] { return !store.thumbnail(offloaded).isNull(); }));

    UnavailableSourceModel model(&store, offloaded, [this] { return now; });
    EXPECT_EQ(model.label(), QStringLiteral("Offloaded"));
    const QList<UnavailableSourceModel::Fact> facts = UnavailableSourceModel::facts(listed(offloaded), now);
    QStringList labels;
    for (const UnavailableSourceModel::Fact &fact : facts)
        labels.append(fact.label);
    EXPECT_EQ(labels, QStringList({QStringLiteral("Recorded"), QStringLiteral("Length"), QStringLiteral("Size before"),
                                   QStringLiteral("Offloaded")}));
    EXPECT_EQ(facts.at(1).value, QStringLiteral("25 min"));
    EXPECT_EQ(facts.at(2).value, QStringLiteral("532 MB"));
    EXPECT_NEAR(model.pictureAspect(), 360.0 / 640.0, 0.01);

    QmlView view;
    ViewImages::install(view.engine(), {.recordings = &store, .workspace = {}, .posters = {}});
    QQuickItem *panel = view.load(QStringLiteral("Kestova"), QStringLiteral("UnavailableSourceView"),
                                  {{QStringLiteral("model"), QVariant::fromValue(&model)}}, 700);
    ASSERT_TRUE(panel);
    // The box is 16:9 of the width the panel was given.
    view.grab();
    EXPECT_TRUE(waitFor([&] { return view.find(QStringLiteral("pictureBox"))->height() == 360; }));
    EXPECT_TRUE(waitFor([&] { return panel->height() > 500; }));
    EXPECT_TRUE(view.find(QStringLiteral("still"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("film"))->isVisible());
    EXPECT_EQ(view.find(QStringLiteral("explanation"))->property("text").toString(),
              QStringLiteral("The source video was offloaded to free space, so this call can't be transcribed or "
                             "analysed again. Its reels are kept."));
    view.savePng(QStringLiteral("unavailable-offloaded-portrait"));
    view.expectNoWarnings();

    // A recording that failed, without a still or a length.
    UnavailableSourceModel missing(&store, failed, [this] { return now; });
    QmlView second;
    QQuickItem *missingPanel = second.load(QStringLiteral("Kestova"), QStringLiteral("UnavailableSourceView"),
                                           {{QStringLiteral("model"), QVariant::fromValue(&missing)}}, 700);
    ASSERT_TRUE(missingPanel);
    second.grab();
    EXPECT_TRUE(waitFor([&] { return missingPanel->height() > 400; }));
    EXPECT_EQ(missing.label(), QStringLiteral("No video"));
    EXPECT_TRUE(second.find(QStringLiteral("film"))->isVisible());
    EXPECT_EQ(UnavailableSourceModel::facts(listed(failed), now).size(), 1); // "Recorded", from the stem
    EXPECT_EQ(second.find(QStringLiteral("explanation"))->property("text").toString(),
              QStringLiteral("No video file was saved for this call (the recording failed or the file was moved), "
                             "so there's nothing to analyse."));
    second.savePng(QStringLiteral("unavailable-missing"));
    second.expectNoWarnings();

    // A file that is there but holds nothing: which file, and why.
    const QString empty = QStringLiteral("2025-03-03_1015");
    writeFile(recordings() + u'/' + empty + QStringLiteral(".mp4"), {}, QDateTime::currentDateTime().addSecs(-60));
    scanned();
    ASSERT_TRUE(waitFor([&] {
        return !store.recordings().isEmpty() && store.recordings().first().stem == empty &&
               store.recordings().first().unreadable == Recording::Unreadable::Empty;
    }));
    UnavailableSourceModel unreadable(&store, empty, [this] { return now; });
    QmlView third;
    QQuickItem *unreadablePanel = third.load(QStringLiteral("Kestova"), QStringLiteral("UnavailableSourceView"),
                                             {{QStringLiteral("model"), QVariant::fromValue(&unreadable)}}, 700);
    ASSERT_TRUE(unreadablePanel);
    third.grab();
    EXPECT_TRUE(waitFor([&] { return unreadablePanel->height() > 400; }));
    EXPECT_EQ(third.find(QStringLiteral("label"))->property("text").toString(), QStringLiteral("Can't be read"));
    EXPECT_TRUE(third.find(QStringLiteral("film"))->isVisible());
    const QList<UnavailableSourceModel::Fact> unreadableFacts =
        UnavailableSourceModel::facts(store.recordings().first(), now);
    ASSERT_EQ(unreadableFacts.size(), 3);
    EXPECT_EQ(unreadableFacts.at(1),
              (UnavailableSourceModel::Fact{QStringLiteral("File"), empty + QStringLiteral(".mp4")}));
    EXPECT_EQ(unreadableFacts.at(2).label, QStringLiteral("Size"));
    EXPECT_EQ(third.find(QStringLiteral("explanation"))->property("text").toString(),
              store.recordings().first().unreadableReason().value_or(QString()));
    third.savePng(QStringLiteral("unavailable-unreadable"));
    third.expectNoWarnings({QStringLiteral("can't read ")}); // the store's log line of that file
}

// Files dropped on the rail: the two it may import open the import sheet.
TEST_F(ImportOffloadViews, TheRailsDropOpensTheImportSheetWithWhatItAccepts)
{
    Transcriber transcriber;
    UserDefaults defaults{home.path(QStringLiteral("defaults.ini"))};
    Onboarding onboarding{defaults};
    ReferralCenter referrals{AccountService(
        {.client = nullptr, .apiURL = {}, .vault = nullptr, .defaults = UserDefaults(QString()), .now = {}})};
    const ModelAccess access{};
    RecordingListModel list{
        {.store = &store, .transcriber = &transcriber, .autoFind = nullptr, .model = access, .now = {}}};
    SidebarModel sidebar{
        {.recordings = &list,
         .onboarding = &onboarding,
         .model = access,
         .defaults = defaults,
         .fullyHandled = {},
         .makeImportSheet =
             [this](const QStringList &files) {
                 return new ImportSheetModel(
                     {.recordingsDir = recordings(), .now = {}, .refresh = {}, .select = {}, .hooks = {}}, files);
             },
         .makeOffloadSheet = {}}};
    MainWindowModel window{{.store = &store,
                            .onboarding = &onboarding,
                            .referrals = &referrals,
                            .model = access,
                            .defaults = defaults,
                            .now = {}}};
    QmlView view;
    QQuickItem *rail = view.load(QStringLiteral("Kestova"), QStringLiteral("RecordingsSidebar"),
                                 {{QStringLiteral("sidebar"), QVariant::fromValue(&sidebar)},
                                  {QStringLiteral("window"), QVariant::fromValue(&window)}},
                                 700);
    ASSERT_TRUE(rail);
    rail->setHeight(700);
    showWindow(view, 700, 700);

    QMimeData dropped;
    // A file manager encodes a name's bytes, UTF-8 or not.
    const QByteArray latin1 = QFile::encodeName(home.path(QStringLiteral("caf"))) + "\xe9.m4a";
    dropped.setUrls({QUrl::fromLocalFile(home.path(QStringLiteral("a.mp4"))),
                     QUrl::fromLocalFile(home.path(QStringLiteral("talk.mov"))),
                     QUrl::fromLocalFile(home.path(QStringLiteral("notes.mkv"))),
                     QUrl::fromEncoded("file://" + latin1.toPercentEncoding("/"))});
    const QPointF over = view.find(QStringLiteral("recordingList"))->mapToScene(QPointF(100, 100));
    QDragEnterEvent enter(over.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view.window(), &enter);
    QDropEvent drop(over, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view.window(), &drop);

    ASSERT_TRUE(waitFor([&] { return sidebar.importing(); }));
    EXPECT_EQ(sidebar.importFiles(),
              QStringList({home.path(QStringLiteral("a.mp4")), home.path(QStringLiteral("talk.mov")),
                           KVSupport::LocalPath::fromNative(latin1)}));
    QObject *sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        sheet = rail->findChild<QObject *>(QStringLiteral("importSheet"));
        return sheet && sheet->property("opened").toBool();
    }));
    QStringList names;
    for (QQuickItem *name : view.findAll(QStringLiteral("name")))
        names.append(name->property("text").toString());
    EXPECT_EQ(names,
              QStringList({QStringLiteral("a.mp4"), QStringLiteral("talk.mov"), QStringLiteral("caf\uFFFD.m4a")}));
    view.savePng(QStringLiteral("sidebar-import-drop"));

    // Cancel closes it; the rail forgets the files.
    QMetaObject::invokeMethod(one(view, QStringLiteral("cancel")), "clicked");
    ASSERT_TRUE(waitFor([&] { return !sidebar.importing(); }));
    view.expectNoWarnings();
}

} // namespace
