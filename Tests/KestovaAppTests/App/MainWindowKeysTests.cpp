// The main window as the program composes it (its context and the window
// the shell loads) on an X server (Xvfb), walked with the keyboard alone,
// the keys sent through the X server (xdotool): run by the
// "MainWindowKeysOnXvfb" and "ContentByKeysOnXvfb.…" tests; skipped elsewhere.

#include "App/ComposedWindow.h"
#include "App/FinishedWizard.h"
#include "App/Model.h"
#include "App/StoredPool.h"
#include "HttpsTestServer.h"
#include "Ledger/ReviewStore.h"
#include "Library/MediaFixtures.h"
#include "PathWithout.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "ServiceBundle.h"
#include "State/Workspace.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "Updates/FakeUpdateEngine.h"
#include "Views/Recording/FileManager.h"
#include "WaitFor.h"
#include "WaitForFrame.h"
#include "XKeys.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

namespace {

const QString stem = QStringLiteral("2026-03-05_0900");
// What the window says of what this test does not give it: a sound server,
// and the still of a reel that is drawn before its poster is made.
const QStringList aroundTheWindow = {
    QStringLiteral("PulseAudioService: pa_context_connect() failed"),
    QStringLiteral("qrc:/qt-project.org/imports/Kestova/qml/Review/ReelCard.qml:132:17: "
                   "QML QQuickImage: Failed to get image from provider: "
                   "image://reelposter/")};

// The import sheet open by the rail's "+": the model it shows (the sheet
// is made anew each time it opens).
QObject *openImportSheet(QQuickWindow *window, QQuickItem *add)
{
    if (!XKeys::tabTo(add))
        return nullptr;
    XKeys::key(QStringLiteral("Return"));
    QObject *sheet = nullptr;
    waitFor([&] {
        for (QObject *candidate : window->findChildren<QObject *>(QStringLiteral("importSheet"))) {
            if (candidate->property("opened").toBool())
                sheet = candidate;
        }
        return sheet != nullptr;
    });
    return sheet;
}

// The names of the files an import sheet holds.
QStringList heldFiles(QObject *sheet)
{
    QStringList names;
    if (auto *model = sheet->property("model").value<QObject *>()) {
        for (const QVariant &file : model->property("files").toList())
            names.append(file.toMap().value(QStringLiteral("name")).toString());
    }
    return names;
}

class MainWindowKeys : public ::testing::Test, protected ComposedWindow
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        finishWizard();
    }

    // A call that has everything the pane can show: its video with a room
    // code, a rendered reel, a clip still to render, a post and a
    // transcript.
    void addCall()
    {
        ASSERT_NO_FATAL_FAILURE(
            addFinishedCall(stem, 6, QStringLiteral(R"("roomCode":"qpx-drum-tok","callName":"Weekly")")));
        const QString job = Workspace::root() + QStringLiteral("/jobs/") + stem;
        writeFile(job + QStringLiteral("/shortlist.json"), R"({"clips":[{"id":"a","title":"Pricing","start":1,"end":3},
            {"id":"b","title":"Hooks","start":3,"end":5,"recommended":true}]})");
        writeFile(job + QStringLiteral("/posts.json"),
                  QStringLiteral(R"({"version":1,"stem":"%1","posts":[{"id":"p1","hook":"Price it","body":"b"}]})")
                      .arg(stem)
                      .toUtf8());
        writeFile(job + QStringLiteral("/call_ts.txt"), "[0:00|0] Hello and welcome.\n[0:02|2] Pricing fails.\n");
        ASSERT_TRUE(MediaFixtures::video(
            Workspace::root() + QStringLiteral("/output/") + stem + QStringLiteral("/A_pricing.mp4"), 180, 320, 2));
    }

    // The program's context and its main window at 1400 × 900, shown, with
    // the keyboard, once the pane has its reel, its clip and its post (or,
    // when named, the item `ready`).
    void showWindow(const QString &ready = {})
    {
        ASSERT_NO_FATAL_FAILURE(compose());
        ASSERT_NO_FATAL_FAILURE(XKeys::show(window.get()));
        if (!ready.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return find(ready); })) << ready.toStdString();
            return;
        }
        ASSERT_TRUE(waitFor([&] {
            return find(QStringLiteral("review-approve")) && find(QStringLiteral("renderSelected")) &&
                   find(QStringLiteral("approve"));
        })) << "the pane with its reel, clip and post";
    }

    QQuickItem *focused() const { return window->activeFocusItem(); }
    static QString nameOf(const QQuickItem *item)
    {
        if (!item)
            return QStringLiteral("(none)");
        return item->objectName().isEmpty() ? QString::fromUtf8(item->metaObject()->className()) : item->objectName();
    }

    // The popup named `name` that is open, if any: one of the window's, or
    // of a pane, which lies under one of its opener's items (made as it
    // first opens; the pane keeps more than one header while it changes).
    QObject *openedPopup(const QString &name, QQuickItem *opener) const
    {
        QObjectList popups = window->findChildren<QObject *>(name);
        for (QQuickItem *up = opener; up; up = up->parentItem())
            popups += up->findChildren<QObject *>(name);
        for (QObject *candidate : popups) {
            if (candidate->property("opened").toBool())
                return candidate;
        }
        return nullptr;
    }

    // One key, then the focus wherever it went.
    QQuickItem *press(const QString &key)
    {
        QQuickItem *before = focused();
        XKeys::key(key);
        waitFor([&] { return focused() != before; }, 5000);
        return focused();
    }

    // What shows that `item` has the keyboard: a text field or area the
    // gold edge of its box; every other control the design system's ring,
    // which lies in the window: a bare line of text (the rail's search) has
    // it around the box it sits in.
    ::testing::AssertionResult marked(QQuickItem *item) const
    {
        if (item->inherits("QQuickTextField") || item->inherits("QQuickTextEdit"))
            return ::testing::AssertionSuccess();
        QQuickItem *framed = item;
        for (int up = 0; up < 2 && item->inherits("QQuickTextInput") && framed->parentItem(); ++up)
            framed = framed->parentItem();
        for (QQuickItem *ring : QmlView::findAllIn(framed, QStringLiteral("focusRing"))) {
            if (!ring->isVisible())
                continue;
            const QRectF at = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
            if (QRectF(0, 0, ring->window()->width(), ring->window()->height()).contains(at))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << nameOf(item).toStdString() << "'s ring lies outside the window";
        }
        return ::testing::AssertionFailure() << nameOf(item).toStdString() << " shows no ring";
    }

    // Presses `key` until the focus is back on `until`; every stop's name.
    // The window's picture is saved at the stops named in `pictures`.
    QStringList walk(const QString &key, QQuickItem *until, const QStringList &pictures = {})
    {
        QStringList stops;
        for (int i = 0; i < 80; ++i) {
            QQuickItem *now = press(key);
            if (now == until || !now)
                break;
            stops.append(nameOf(now));
            EXPECT_TRUE(marked(now));
            if (pictures.contains(stops.last()))
                savePng(QStringLiteral("keys-") + stops.last());
        }
        return stops;
    }
};

// From the search field Tab reaches every control of the window in reading
// order (the rail, the pane's header, its tab strip, the tab's content) and
// comes back round; Shift+Tab goes the same way backwards. Each stop shows
// its ring, in view. The tab strip's arrows switch to the call, whose
// player and transcript come next.
TEST_F(MainWindowKeys, TabReachesEveryControlInReadingOrder)
{
    ASSERT_NO_FATAL_FAILURE(addCall());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    QQuickItem *search = find(QStringLiteral("search"));
    ASSERT_TRUE(search);
    ASSERT_TRUE(XKeys::tabTo(search));
    EXPECT_TRUE(marked(search));
    savePng(QStringLiteral("keys-search"));

    // The list's stop is its current row, which takes the keys for the list.
    QStringList rail = {QStringLiteral("add"), QStringLiteral("row0"), QStringLiteral("schedule")};
    if (QQuickItem *recorder = find(QStringLiteral("chipAction")); recorder && recorder->isVisible())
        rail.append(QStringLiteral("chipAction"));
    rail.append(QStringLiteral("settingsButton"));
    const QStringList header = {QStringLiteral("rediscover"), QStringLiteral("discover"), QStringLiteral("more"),
                                QStringLiteral("tabs")};
    // The reel's card, its moment still to render (ticked, as recommended)
    // and the post (whose Approve waits for Buffer), then round to the top.
    QStringList content = {QStringLiteral("chip-all"),       QStringLiteral("chip-reels"),
                           QStringLiteral("chip-posts"),     QStringLiteral("poster"),
                           QStringLiteral("review-approve"), QStringLiteral("review-reject"),
                           QStringLiteral("files"),          QStringLiteral("rerender")};
    if (QQuickItem *looks = find(QStringLiteral("lookArrow")); looks && looks->isVisible())
        content.append(QStringLiteral("lookArrow"));
    content += {QStringLiteral("selectLink"), QStringLiteral("tick"),           QStringLiteral("trash"),
                QStringLiteral("disclosure"), QStringLiteral("renderSelected"), QStringLiteral("edit"),
                QStringLiteral("rewrite"),    QStringLiteral("image"),          QStringLiteral("reject"),
                QStringLiteral("refresh")};
    const QStringList forward =
        walk(QStringLiteral("Tab"), search,
             {QStringLiteral("recordingList"), QStringLiteral("settingsButton"), QStringLiteral("discover"),
              QStringLiteral("tabs"), QStringLiteral("review-approve"), QStringLiteral("files"), QStringLiteral("tick"),
              QStringLiteral("renderSelected"), QStringLiteral("edit")});
    EXPECT_EQ(forward, rail + header + content);

    QStringList backward = walk(QStringLiteral("shift+Tab"), search);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);

    // The tab strip: Left shows the call; Tab goes on to its player, the
    // bar that the keys bring up, the room code and the transcript.
    QQuickItem *tabs = find(QStringLiteral("tabs"));
    ASSERT_TRUE(XKeys::tabTo(tabs));
    XKeys::key(QStringLiteral("Left"));
    ASSERT_TRUE(waitFor([&] { return tabs->property("selection").toString() == QStringLiteral("source"); }));
    EXPECT_EQ(focused(), tabs);
    QStringList source;
    for (int i = 0; i < 8; ++i) {
        QQuickItem *now = press(QStringLiteral("Tab"));
        source.append(nameOf(now));
        EXPECT_TRUE(marked(now));
        if (i == 0)
            savePng(QStringLiteral("keys-player"));
    }
    EXPECT_EQ(source,
              QStringList({QStringLiteral("player"), QStringLiteral("playPauseButton"), QStringLiteral("scrubber"),
                           QStringLiteral("fullScreenButton"), QStringLiteral("copyRoom"), QStringLiteral("copy"),
                           QStringLiteral("search"), QStringLiteral("refresh")}));
    view.expectNoWarnings(aroundTheWindow);
}

// A menu or a sheet that closes gives the keyboard back to the control that
// opened it, ringed after Escape: the rail's gear, the detail header's "…"
// and its "Rediscover content", whose sheet Return confirms.
TEST_F(MainWindowKeys, AClosedMenuOrSheetGivesTheFocusBack)
{
    ASSERT_NO_FATAL_FAILURE(addCall());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    const auto opensAndComesBack = [&](const QString &name, const QString &popup, const QString &closing) {
        SCOPED_TRACE((name + u' ' + closing).toStdString());
        QQuickItem *control = find(name);
        ASSERT_TRUE(control);
        ASSERT_TRUE(XKeys::tabTo(control));
        XKeys::key(QStringLiteral("Return"));
        QObject *opened = nullptr;
        ASSERT_TRUE(waitFor([&] { return (opened = openedPopup(popup, control)) != nullptr; }))
            << "the keys on " << nameOf(focused()).toStdString() << " in "
            << (focused() && focused()->parentItem() ? nameOf(focused()->parentItem()).toStdString() : "");
        savePng(QStringLiteral("keys-") + popup);
        EXPECT_NE(focused(), control);
        XKeys::key(closing);
        ASSERT_TRUE(waitFor([&] { return !opened->property("visible").toBool(); }));
        EXPECT_TRUE(waitFor([&] { return focused() == control; }, 5000)) << nameOf(focused()).toStdString();
    };
    const auto asked = [&] {
        const QList<ChatRecord::Message> messages = context->model().chats().value(stem).messages;
        return std::any_of(messages.cbegin(), messages.cend(), [](const ChatRecord::Message &message) {
            return message.role == QStringLiteral("user") && message.text == QStringLiteral("REPROCESS");
        });
    };
    for (const auto &[control, popup] : {std::pair(QStringLiteral("settingsButton"), QStringLiteral("settingsMenu")),
                                         std::pair(QStringLiteral("more"), QStringLiteral("moreMenu")),
                                         std::pair(QStringLiteral("rediscover"), QStringLiteral("confirmReprocess"))}) {
        opensAndComesBack(control, popup, QStringLiteral("Escape"));
        EXPECT_TRUE(marked(find(control))) << control.toStdString();
    }
    EXPECT_FALSE(asked()) << "Escape rediscovered";
    // Return confirms; the button is off while the search runs, and has the
    // keys again, ringed, once it is back.
    opensAndComesBack(QStringLiteral("rediscover"), QStringLiteral("confirmReprocess"), QStringLiteral("Return"));
    EXPECT_TRUE(waitFor(asked)) << "Return didn't rediscover";
    EXPECT_TRUE(waitFor([&] { return static_cast<bool>(marked(find(QStringLiteral("rediscover")))); }))
        << "no ring after Return";
    view.expectNoWarnings(aroundTheWindow);
}

// A sheet opened by the keys gives them to the button that Return presses,
// ringed, at each of its openings (the re-discover sheet is kept between
// them): its gold button. "Cancel", ringed once the keys are on it, takes
// Return as a press of itself: the sheet closes and nothing is done.
TEST_F(MainWindowKeys, ASheetOpenedByKeysRingsTheButtonThatReturnPresses)
{
    ASSERT_NO_FATAL_FAILURE(addCall());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    const QString media = Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".mp4");
    const auto fromRow = [&](const QStringList &keys) {
        ASSERT_TRUE(XKeys::tabTo(find(QStringLiteral("row0"))));
        for (const QString &key : keys)
            XKeys::key(key);
    };
    const struct
    {
        QString sheet;
        QString opener;
        QString gold;
        std::function<void()> open;
    } sheets[] = {
        {QStringLiteral("deleteSheet"), QStringLiteral("row0"), QStringLiteral("moveToTrash"),
         [&] { fromRow({QStringLiteral("Delete")}); }},
        // "Offload source…", the third entry of the row's menu (its first
        // has the keys as it opens).
        {QStringLiteral("offloadSheet"), QStringLiteral("row0"), QStringLiteral("confirm"),
         [&] {
             fromRow({QStringLiteral("Menu")});
             ASSERT_TRUE(waitFor([&] { return openedPopup(QStringLiteral("recordingMenu"), nullptr) != nullptr; }));
             for (const char *key : {"Down", "Down", "Return"})
                 XKeys::key(QString::fromLatin1(key));
         }},
        {QStringLiteral("confirmReprocess"), QStringLiteral("rediscover"), QStringLiteral("confirm"),
         [&] {
             ASSERT_TRUE(XKeys::tabTo(find(QStringLiteral("rediscover"))));
             XKeys::key(QStringLiteral("Return"));
         }},
    };
    for (const auto &sheet : sheets) {
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE((sheet.sheet + u' ' + QString::number(opening)).toStdString());
            ASSERT_NO_FATAL_FAILURE(sheet.open());
            // A sheet made for its opening goes as it closes.
            QPointer<QObject> opened;
            ASSERT_TRUE(waitFor([&] { return (opened = openedPopup(sheet.sheet, find(sheet.opener))) != nullptr; }));
            auto *inside = opened->property("contentItem").value<QQuickItem *>();
            ASSERT_TRUE(inside);
            const auto holds = [&](const QString &name) {
                return focused() && inside->isAncestorOf(focused()) && nameOf(focused()) == name && marked(focused());
            };
            EXPECT_TRUE(waitFor([&] { return holds(sheet.gold); }))
                << nameOf(focused()).toStdString() << ": " << (focused() ? marked(focused()).message() : "");
            if (opening == 1) {
                savePng(QStringLiteral("keys-ringed-") + sheet.sheet);
                XKeys::key(QStringLiteral("Escape"));
            } else {
                XKeys::key(QStringLiteral("shift+Tab"));
                EXPECT_TRUE(waitFor([&] { return holds(QStringLiteral("cancel")); }))
                    << nameOf(focused()).toStdString();
                XKeys::key(QStringLiteral("Return"));
            }
            ASSERT_TRUE(waitFor([&] { return !opened || !opened->property("visible").toBool(); }));
        }
    }
    EXPECT_TRUE(QFile::exists(media)) << "the call went";
    const QList<ChatRecord::Message> messages = context->model().chats().value(stem).messages;
    EXPECT_FALSE(std::any_of(messages.cbegin(), messages.cend(), [](const ChatRecord::Message &message) {
        return message.text == QStringLiteral("REPROCESS");
    })) << "rediscovered";
    view.expectNoWarnings(aroundTheWindow);
}

// The keys leave the pane for the rail's list, and in the same turn of the
// event loop another recording is picked: the pane goes, and nothing it
// deferred as the keys left runs after it (Qt reports a call in the context
// of a view that is gone; such calls have ended the program).
TEST_F(MainWindowKeys, APaneMadeAnewWhileItsKeeperWaitsLeavesNothingDeferred)
{
    ASSERT_NO_FATAL_FAILURE(addCall());
    const QString other = QStringLiteral("2026-03-01_0900");
    ASSERT_NO_FATAL_FAILURE(addFinishedCall(other, 2, {}, {320, 180}, 4));
    ASSERT_NO_FATAL_FAILURE(showWindow());
    QQuickItem *list = find(QStringLiteral("recordingList"));
    ASSERT_TRUE(list);
    const QString urls[] = {Workspace::recordingsDir() + u'/' + other + QStringLiteral(".mp4"),
                            Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".mp4")};
    for (const QString &url : urls) {
        SCOPED_TRACE(url.toStdString());
        const QPointer<QQuickItem> discover = find(QStringLiteral("discover"));
        ASSERT_TRUE(XKeys::tabTo(discover));
        list->forceActiveFocus(Qt::MouseFocusReason);
        context->model().setSelectedUrl(url);
        // The pane made anew, in the turns after the old one went.
        ASSERT_TRUE(waitFor([&] {
            QQuickItem *now = find(QStringLiteral("discover"));
            return !discover && now && now->isVisible();
        }));
    }
    view.expectNoWarnings(aroundTheWindow);
}

// As the program ships (no service address in its bundle), "Discover
// content" pressed on the call's "Source call" tab answers where the user
// looks: the pane switches to "Content", where its pane says the service
// isn't connected, as it switches there to show what a search found.
TEST_F(MainWindowKeys, DiscoverWithoutTheServiceAnswersOnTheContentTab)
{
    ASSERT_NO_FATAL_FAILURE(addFinishedCall(stem, 6, QStringLiteral(R"("callName":"Weekly")")));
    // Transcribed before: the search goes straight to the service.
    addWords(stem, 6);
    ASSERT_NO_FATAL_FAILURE(showWindow(QStringLiteral("discover")));
    QQuickItem *tabs = find(QStringLiteral("tabs"));
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(XKeys::tabTo(tabs));
    if (tabs->property("selection").toString() != QStringLiteral("source"))
        XKeys::key(QStringLiteral("Left"));
    ASSERT_TRUE(waitFor([&] { return tabs->property("selection").toString() == QStringLiteral("source"); }));

    ASSERT_TRUE(XKeys::tabTo(find(QStringLiteral("discover"))));
    XKeys::key(QStringLiteral("Return"));
    // The banner, or the empty Content pane that says the same.
    const std::function<bool(QQuickItem *)> says = [&](QQuickItem *item) {
        if (!item->isVisible())
            return false;
        if (item->property("text").toString().contains(QStringLiteral("the Kestova service")))
            return true;
        const QList<QQuickItem *> children = item->childItems();
        return std::any_of(children.begin(), children.end(), says);
    };
    const auto said = [&] { return says(window->contentItem()); };
    EXPECT_TRUE(waitFor(said)) << "no word of the service";
    EXPECT_EQ(tabs->property("selection").toString(), QStringLiteral("reels"));
    savePng(QStringLiteral("keys-discover-without-service"));
    view.expectNoWarnings(aroundTheWindow);
}

// A recording's row in the rail opens its menu from the keys by the Menu
// key, or by Shift+F10 where the keyboard has no Menu key: its first entry
// has the keys, ringed, as in desktop menus; Down goes on from there (over
// the separator) and Return chooses; Escape closes it.
TEST_F(MainWindowKeys, TheMenuKeyOrShiftF10OpensARowsMenu)
{
    ASSERT_NO_FATAL_FAILURE(addCall());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    const auto menu = [&]() -> QObject * {
        for (QObject *candidate : window->findChildren<QObject *>(QStringLiteral("recordingMenu"))) {
            if (candidate->property("opened").toBool())
                return candidate;
        }
        return nullptr;
    };
    const auto holds = [&](const QString &entry) {
        return focused() && nameOf(focused()) == entry && focused()->property("highlighted").toBool() &&
               marked(focused());
    };
    for (const QString &key : {QStringLiteral("Menu"), QStringLiteral("shift+F10")}) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(XKeys::tabTo(find(QStringLiteral("row0"))));
        XKeys::key(key);
        ASSERT_TRUE(waitFor([&] { return menu() != nullptr; })) << "no menu";
        EXPECT_TRUE(waitFor([&] { return holds(QStringLiteral("Show in File Manager")); }))
            << nameOf(focused()).toStdString();
        if (key == QStringLiteral("Menu")) {
            savePng(QStringLiteral("keys-row-menu"));
            XKeys::key(QStringLiteral("Escape"));
            ASSERT_TRUE(waitFor([&] { return menu() == nullptr; }));
            continue;
        }
        XKeys::key(QStringLiteral("Down"));
        XKeys::key(QStringLiteral("Down"));
        EXPECT_TRUE(waitFor([&] { return holds(QStringLiteral("Offload source…")); }))
            << nameOf(focused()).toStdString();
        XKeys::key(QStringLiteral("Return"));
        // The sheet is made for its opening and goes as it closes.
        QPointer<QObject> sheet;
        ASSERT_TRUE(waitFor([&] {
            return (sheet = openedPopup(QStringLiteral("offloadSheet"), find(QStringLiteral("row0")))) != nullptr;
        }));
        XKeys::key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitFor([&] { return !sheet || !sheet->property("visible").toBool(); }));
    }
    view.expectNoWarnings(aroundTheWindow);
}

// The session's first refusal of the desktop comes from a row's menu, as
// the entry chosen by keys closes it ("Open in Default Player", on a
// desktop with no opener): the note, made at that moment, takes the keys
// on its "OK", ringed, and Return closes it. Its first layout once placed
// it anew on every frame, and the window stopped answering.
TEST_F(MainWindowKeys, TheFirstNoteMadeAsAMenuClosesLeavesTheWindowAnswering)
{
    ASSERT_NO_FATAL_FAILURE(addCall());
    const ScopedVariable path("PATH",
                              pathWithout(QStringLiteral("xdg-open"), home.path(QStringLiteral("path"))).toUtf8());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    ASSERT_TRUE(XKeys::tabTo(find(QStringLiteral("row0"))));
    XKeys::key(QStringLiteral("Menu"));
    ASSERT_TRUE(waitFor([&] { return openedPopup(QStringLiteral("recordingMenu"), nullptr) != nullptr; }));
    XKeys::key(QStringLiteral("Down"));
    XKeys::key(QStringLiteral("Return"));
    QObject *note = nullptr;
    ASSERT_TRUE(waitFor([&] { return (note = openedPopup(QStringLiteral("desktopRefusal"), nullptr)) != nullptr; }));
    auto *inside = note->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(inside);
    EXPECT_TRUE(waitFor([&] { return focused() && nameOf(focused()) == QStringLiteral("close") && marked(focused()); }))
        << nameOf(focused()).toStdString();
    // Laid out whole, above the window's foot.
    ASSERT_TRUE(waitForFrame(*window));
    const QRectF at = inside->mapRectToScene(QRectF(0, 0, inside->width(), inside->height()));
    EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(at));
    EXPECT_LT(note->property("height").toReal(), window->height() / 3.0);
    savePng(QStringLiteral("keys-first-refusal-from-a-menu"));
    XKeys::key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return !note->property("visible").toBool(); })) << "Return left the note open";
    view.expectNoWarnings(aroundTheWindow);
}

// The ring marks where the keys are only while the keyboard is in use: a
// control ringed by Tab and then clicked shows none, nor does any other
// (the one under the pointer shows its hover); the next Tab rings its stop.
TEST_F(MainWindowKeys, AClickLeavesNoRingAndTheNextTabRings)
{
    ASSERT_NO_FATAL_FAILURE(addCall());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    const auto ringed = [&] {
        QStringList shown;
        for (QQuickItem *ring : QmlView::findAllIn(window->contentItem(), QStringLiteral("focusRing"))) {
            if (ring->isVisible())
                shown.append(nameOf(ring->parentItem()));
        }
        return shown;
    };
    QQuickItem *chip = find(QStringLiteral("chip-posts"));
    ASSERT_TRUE(chip);
    ASSERT_TRUE(XKeys::tabTo(chip));
    EXPECT_TRUE(marked(chip));
    const QPoint at = chip->mapToGlobal(QPointF(chip->width() / 2, chip->height() / 2)).toPoint();
    XKeys::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitFor([&] { return ringed().isEmpty(); })) << ringed().join(u' ').toStdString();
    savePng(QStringLiteral("keys-clicked-no-ring"));
    QQuickItem *next = press(QStringLiteral("Tab"));
    ASSERT_TRUE(next);
    EXPECT_TRUE(marked(next));
    savePng(QStringLiteral("keys-tab-after-click"));
    // A button under the pointer, beside the ringed stop: its hover is no ring.
    QQuickItem *quiet = find(QStringLiteral("rediscover"));
    ASSERT_TRUE(quiet);
    const QPoint over = quiet->mapToGlobal(QPointF(quiet->width() / 2, quiet->height() / 2)).toPoint();
    XKeys::xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    EXPECT_TRUE(waitFor([&] { return quiet->property("hovered").toBool(); }));
    EXPECT_FALSE(marked(quiet));
    savePng(QStringLiteral("keys-hover-beside-ring"));
    view.expectNoWarnings(aroundTheWindow);
}

// The desktop's refusal to show a file, told in the window's note, at each
// of its openings: the keys come with it, on its "OK", ringed, and Return
// closes it; "Copy path" reads whole beside the sentence, which wraps; the
// place reads as one path, with nothing between its folders.
TEST_F(MainWindowKeys, TheDesktopRefusalNoteTakesTheKeysRingedAndShowsItsPathWhole)
{
    ASSERT_NO_FATAL_FAILURE(addCall());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    ASSERT_TRUE(FileManager::shared());
    // Short enough for one line of the note, not with the sentence.
    const QString place = QStringLiteral("/home/me/Videos/Kestova/2026-03-05_0900.mp4");
    // The keyboard in use, as when a menu entry chosen by keys was refused.
    ASSERT_TRUE(XKeys::tabTo(find(QStringLiteral("row0"))));
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        Q_EMIT FileManager::shared()->refused(FileManager::noFileManagerMessage + u' ' + place, place);
        QObject *note = nullptr;
        ASSERT_TRUE(
            waitFor([&] { return (note = openedPopup(QStringLiteral("desktopRefusal"), nullptr)) != nullptr; }));
        auto *inside = note->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(inside);
        EXPECT_TRUE(waitFor([&] { return focused() && inside->isAncestorOf(focused()) && marked(focused()); }))
            << nameOf(focused()).toStdString() << ": " << (focused() ? marked(focused()).message() : "");
        EXPECT_EQ(nameOf(focused()), QStringLiteral("close"));
        // Laid out, as drawn.
        ASSERT_TRUE(waitForFrame(*window));
        QQuickItem *copy = QmlView::findIn(inside, QStringLiteral("copyPath"));
        ASSERT_TRUE(copy);
        auto *words = copy->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(words);
        EXPECT_FALSE(words->property("truncated").toBool()) << copy->width() << " wide";
        if (opening == 1) {
            savePng(QStringLiteral("keys-desktop-refusal"));
            // The path as drawn is as wide as the path set in one piece of text.
            QQuickItem *path = QmlView::findIn(inside, QStringLiteral("path"));
            ASSERT_TRUE(path);
            qreal drawn = path->childrenRect().width();
            if (const QVariant width = path->property("contentWidth"); width.isValid())
                drawn = width.toReal();
            QFont font = QmlView::findIn(inside, QStringLiteral("sentence"))->property("font").value<QFont>();
            font.setPixelSize(12);
            font.setWeight(QFont::Normal);
            EXPECT_NEAR(drawn, QFontMetricsF(font).horizontalAdvance(place), 2.0);
        }
        XKeys::key(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return !note->property("visible").toBool(); })) << "Return left the note open";
    }
    view.expectNoWarnings(aroundTheWindow);
}

// Where the desktop offers no file chooser (as on this bare X server), Qt
// draws its own in the window. A folder typed into its path opens with its
// first file highlighted and the keys in its list; the arrows move the
// highlight, and Return or "Open" take the highlighted file into the
// import sheet.
TEST_F(MainWindowKeys, TheWindowsOwnFileChooserTakesTheHighlightedFile)
{
    const QString pick = home.videos() + QStringLiteral("/to-add");
    for (const QString &name : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4")})
        writeFile(pick + u'/' + name);
    ASSERT_NO_FATAL_FAILURE(addCall());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    QQuickItem *add = find(QStringLiteral("add"));
    ASSERT_TRUE(add);

    // "Choose file…" has the keys in a new sheet; in the chooser, Ctrl+L
    // opens the path field, where the folder is typed.
    QQuickItem *entries = nullptr;
    const auto openFolder = [&](QObject *sheet) {
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitFor([&] { return nameOf(focused()) == QStringLiteral("chooseFile"); }));
        XKeys::key(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] {
            entries = find(QStringLiteral("fileDialogListView"));
            return entries && entries->isVisible();
        })) << "no chooser in the window";
        XKeys::key(QStringLiteral("ctrl+l"));
        XKeys::key(QStringLiteral("ctrl+a"));
        XKeys::type(pick);
        XKeys::key(QStringLiteral("Return"));
    };
    // The entry the list highlights, when it has the keys and shows it.
    const auto highlighted = [&]() -> QString {
        auto *row = entries->property("currentItem").value<QQuickItem *>();
        if (!row || !entries->hasActiveFocus() || !row->property("highlighted").toBool())
            return {};
        auto *background = row->property("background").value<QQuickItem *>();
        if (!background || !background->isVisible())
            return {};
        return row->property("file").toUrl().fileName();
    };

    QObject *sheet = openImportSheet(window.get(), add);
    ASSERT_NO_FATAL_FAILURE(openFolder(sheet));
    EXPECT_TRUE(waitFor([&] { return highlighted() == QStringLiteral("a.mp4"); })) << highlighted().toStdString();
    savePng(QStringLiteral("keys-file-chooser"));
    XKeys::key(QStringLiteral("Down"));
    EXPECT_TRUE(waitFor([&] { return highlighted() == QStringLiteral("b.mp4"); })) << highlighted().toStdString();
    XKeys::key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return heldFiles(sheet) == QStringList{QStringLiteral("b.mp4")}; }))
        << heldFiles(sheet).join(u' ').toStdString();

    // Again, with "Open" pressed from the keys: the first file. The sheet
    // that closes goes.
    XKeys::key(QStringLiteral("Escape"));
    const QPointer<QObject> closing = sheet;
    ASSERT_TRUE(waitFor([&] { return !closing || !closing->property("visible").toBool(); }));
    sheet = openImportSheet(window.get(), add);
    ASSERT_NO_FATAL_FAILURE(openFolder(sheet));
    ASSERT_TRUE(waitFor([&] { return highlighted() == QStringLiteral("a.mp4"); })) << highlighted().toStdString();
    QQuickItem *open = nullptr;
    for (QQuickItem *button : QmlView::findAllIn(window->contentItem(), QString())) {
        if (button->inherits("QQuickAbstractButton") && button->property("text").toString() == QStringLiteral("Open"))
            open = button;
    }
    ASSERT_TRUE(open);
    ASSERT_TRUE(XKeys::tabTo(open));
    XKeys::key(QStringLiteral("space"));
    EXPECT_TRUE(waitFor([&] { return heldFiles(sheet) == QStringList{QStringLiteral("a.mp4")}; }))
        << heldFiles(sheet).join(u' ').toStdString();
    view.expectNoWarnings(aroundTheWindow);
}

// The settings window's sections by keys (Ctrl+, opens it): the sidebar is
// one Tab stop, its chosen row ringed; Down, End and Home choose another
// section, whose page shows; Tab goes on into the page and Shift+Tab comes
// back. Before, no row could take the keys: Tab went round the page alone.
TEST_F(MainWindowKeys, TheSettingsSectionsAreOneStopChosenByArrows)
{
    ASSERT_NO_FATAL_FAILURE(showWindow(QStringLiteral("settingsButton")));
    XKeys::key(QStringLiteral("ctrl+comma"));
    QQuickWindow *settings = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWindow *shown : QGuiApplication::topLevelWindows()) {
            if (shown->objectName() == QStringLiteral("settings") && shown->isActive())
                settings = qobject_cast<QQuickWindow *>(shown);
        }
        return settings && QmlView::findIn(settings->contentItem(), QStringLiteral("sidebar"));
    })) << "no settings window";
    const auto inSettings = [&] { return settings->activeFocusItem(); };
    const auto item = [&](const QString &name) { return QmlView::findIn(settings->contentItem(), name); };
    const auto shown = [&] { return item(QStringLiteral("page"))->property("step").toString(); };
    // The keys on the sections, the row of `section` chosen and ringed.
    const auto onSection = [&](const QString &section) {
        return waitFor([&] {
            QQuickItem *row = item(QStringLiteral("section-") + section);
            return nameOf(inSettings()) == QStringLiteral("sections") && shown() == section && row && marked(row);
        });
    };

    XKeys::key(QStringLiteral("Tab"));
    EXPECT_TRUE(onSection(QStringLiteral("recorder"))) << nameOf(inSettings()).toStdString();
    XKeys::savePng(settings, QStringLiteral("keys-settings-sections"));
    XKeys::key(QStringLiteral("Down"));
    EXPECT_TRUE(onSection(QStringLiteral("brand"))) << shown().toStdString();
    XKeys::key(QStringLiteral("End"));
    EXPECT_TRUE(onSection(QStringLiteral("updates"))) << shown().toStdString();
    XKeys::key(QStringLiteral("Down"));
    EXPECT_TRUE(onSection(QStringLiteral("updates"))) << "past the last row: " << shown().toStdString();
    XKeys::key(QStringLiteral("Up"));
    EXPECT_TRUE(onSection(QStringLiteral("systemCheck"))) << shown().toStdString();
    XKeys::key(QStringLiteral("Home"));
    EXPECT_TRUE(onSection(QStringLiteral("recorder"))) << shown().toStdString();

    QQuickItem *sections = inSettings();
    XKeys::key(QStringLiteral("Tab"));
    EXPECT_TRUE(waitFor([&] { return inSettings() && inSettings() != sections && marked(inSettings()); }))
        << nameOf(inSettings()).toStdString();
    XKeys::key(QStringLiteral("shift+Tab"));
    EXPECT_TRUE(onSection(QStringLiteral("recorder"))) << nameOf(inSettings()).toStdString();
    view.expectNoWarnings(aroundTheWindow);
}

// The rail's sheets that have no gold button of their own but "Done": the
// schedule, opened by Return on the rail's Schedule, and the video style,
// chosen by keys from the gear's menu. The window shown at 1366 × 768. The
// looks come from the program's bundle: the suite runs from a folder of its
// own (see CMakeLists.txt), where the test lays out a bundle with the
// sources' workspace template, which holds the looks.
class RailSheetsByKeys : public MainWindowKeys
{
protected:
    void SetUp() override
    {
        MainWindowKeys::SetUp();
        if (IsSkipped())
            return;
        if (!ServiceBundle::alone())
            GTEST_SKIP() << "needs the suite linked alone into a folder of its own";
        const QString bundle = QCoreApplication::applicationDirPath() + QStringLiteral("/Kestova_KestovaApp.bundle");
        ASSERT_TRUE(QDir().mkpath(bundle));
        const QString workspaceTemplate = bundle + QStringLiteral("/workspace-template");
        if (!QFileInfo::exists(workspaceTemplate)) {
            ASSERT_TRUE(QFile::link(QString::fromUtf8(KESTOVA_WORKSPACE_TEMPLATE), workspaceTemplate));
        }
    }

    void showSmallWindow()
    {
        ASSERT_NO_FATAL_FAILURE(compose());
        window->resize(1366, 768);
        ASSERT_NO_FATAL_FAILURE(XKeys::show(window.get()));
        ASSERT_TRUE(
            waitFor([&] { return find(QStringLiteral("schedule")) && find(QStringLiteral("settingsButton")); }));
    }

    void openSchedule()
    {
        ASSERT_TRUE(XKeys::tabTo(find(QStringLiteral("schedule"))));
        XKeys::key(QStringLiteral("Return"));
    }
    // The gear's menu by Return, then Down until "Video style…" is
    // highlighted, and Return.
    void openVideoStyle()
    {
        ASSERT_TRUE(XKeys::tabTo(find(QStringLiteral("settingsButton"))));
        XKeys::key(QStringLiteral("Return"));
        QObject *menu = nullptr;
        ASSERT_TRUE(waitFor([&] { return (menu = openedPopup(QStringLiteral("settingsMenu"), nullptr)) != nullptr; }));
        const auto highlighted = [&] {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item),
                                      Q_ARG(int, menu->property("currentIndex").toInt()));
            return item ? item->property("text").toString() : QString();
        };
        const QString entry = QStringLiteral("Video style…");
        for (int i = 0; i < 8 && highlighted() != entry; ++i) {
            const QString before = highlighted();
            XKeys::key(QStringLiteral("Down"));
            waitFor([&] { return highlighted() != before; }, 5000);
        }
        ASSERT_EQ(highlighted(), entry);
        XKeys::key(QStringLiteral("Return"));
    }

    // The sheet named `name` once open (over `opener`'s window, or any),
    // and the keys in it, on its `button`, ringed.
    QObject *openedWithRinged(const QString &name, const QString &button, QQuickItem *opener = nullptr)
    {
        QObject *sheet = nullptr;
        EXPECT_TRUE(waitFor([&] { return (sheet = openedPopup(name, opener)) != nullptr; }))
            << name.toStdString() << " not opened";
        if (!sheet)
            return nullptr;
        auto *inside = sheet->property("contentItem").value<QQuickItem *>();
        EXPECT_TRUE(waitFor([&] {
            return focused() && inside->isAncestorOf(focused()) && nameOf(focused()) == button && marked(focused());
        })) << "the keys on "
            << nameOf(focused()).toStdString() << ": " << (focused() ? marked(focused()).message() : "");
        return sheet;
    }

    // What the window also says here: the looks' stills, which this
    // workspace has no pipeline to make (their live previews show).
    const QStringList aroundTheSheets = aroundTheWindow + QStringList{QStringLiteral("look preview ")};

    // The video style sheet opened by keys, and Tab from its Done to the
    // first look's pencil.
    QQuickItem *firstPencilOfTheSheet()
    {
        openVideoStyleSheet();
        if (HasFatalFailure())
            return nullptr;
        for (int i = 0; i < 6 && nameOf(focused()) != QStringLiteral("pencil"); ++i)
            press(QStringLiteral("Tab"));
        EXPECT_EQ(nameOf(focused()), QStringLiteral("pencil"));
        return nameOf(focused()) == QStringLiteral("pencil") ? focused() : nullptr;
    }

    // Return on `pencil`: its look's editor, open over the sheet with the
    // keys on its Save, ringed.
    QObject *openEditorOf(QQuickItem *pencil)
    {
        XKeys::key(QStringLiteral("Return"));
        QObject *editor = openedWithRinged(QStringLiteral("templateEditor"), QStringLiteral("saveButton"), pencil);
        EXPECT_TRUE(videoStyleSheet && videoStyleSheet->property("visible").toBool()) << "Return closed the sheet";
        return editor;
    }

    // The window at 1366 × 768, and the video style sheet opened by keys.
    void openVideoStyleSheet()
    {
        ASSERT_NO_FATAL_FAILURE(showSmallWindow());
        ASSERT_NO_FATAL_FAILURE(openVideoStyle());
        ASSERT_TRUE(waitFor(
            [&] { return (videoStyleSheet = openedPopup(QStringLiteral("videoStyleSheet"), nullptr)) != nullptr; }));
        sheetContent = videoStyleSheet->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(sheetContent);
        const std::function<QQuickItem *(QQuickItem *)> scrollIn = [&](QQuickItem *item) -> QQuickItem * {
            if (item->inherits("QQuickScrollView"))
                return item;
            for (QQuickItem *child : item->childItems()) {
                if (QQuickItem *found = scrollIn(child))
                    return found;
            }
            return nullptr;
        };
        sheetScroll = scrollIn(sheetContent);
        ASSERT_TRUE(sheetScroll);
    }

    // Whether `item` and its ring lie whole within what the sheet's view
    // shows.
    bool inView(QQuickItem *item) const
    {
        const auto box = [](const QQuickItem *of) {
            return of->mapRectToScene(QRectF(0, 0, of->width(), of->height()));
        };
        QRectF shape = box(item);
        for (QQuickItem *ring : QmlView::findAllIn(item, QStringLiteral("focusRing"))) {
            if (ring->isVisible())
                shape |= box(ring);
        }
        return box(sheetScroll).contains(shape);
    }

    // Made as it opens, gone as it closes.
    QPointer<QObject> videoStyleSheet;
    QQuickItem *sheetContent = nullptr;
    QQuickItem *sheetScroll = nullptr;
};

// Each sheet, at each of its openings by keys, rings its "Done" at once:
// Return presses a button that shows it has the keys. Escape closes it the
// first time, Return the second.
TEST_F(RailSheetsByKeys, TheScheduleAndVideoStyleSheetsRingTheirDoneAtEachOpening)
{
    ASSERT_NO_FATAL_FAILURE(showSmallWindow());
    const struct
    {
        QString sheet;
        std::function<void()> open;
    } sheets[] = {{QStringLiteral("scheduleSheet"), [&] { openSchedule(); }},
                  {QStringLiteral("videoStyleSheet"), [&] { openVideoStyle(); }}};
    for (const auto &sheet : sheets) {
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE((sheet.sheet + u' ' + QString::number(opening)).toStdString());
            ASSERT_NO_FATAL_FAILURE(sheet.open());
            const QPointer<QObject> opened = openedWithRinged(sheet.sheet, QStringLiteral("doneButton"));
            ASSERT_TRUE(opened);
            if (opening == 1)
                savePng(QStringLiteral("keys-ringed-") + sheet.sheet);
            XKeys::key(opening == 1 ? QStringLiteral("Escape") : QStringLiteral("Return"));
            ASSERT_TRUE(waitFor([&] { return !opened || !opened->property("visible").toBool(); }));
        }
    }
    view.expectNoWarnings(aroundTheSheets);
}

// Tab goes from "Done" through every control of the video style sheet and
// back: each has the keys ringed, scrolled into the sheet's view with its
// ring whole; each look and each image-post template is a stop of its own,
// and so is each look's pencil.
TEST_F(RailSheetsByKeys, EveryStopOfTheVideoStyleSheetIsRingedInItsView)
{
    ASSERT_NO_FATAL_FAILURE(openVideoStyleSheet());
    QQuickItem *done = QmlView::findIn(sheetContent, QStringLiteral("doneButton"));
    ASSERT_TRUE(XKeys::tabTo(done));
    // The looks' grid holds a tile for each look.
    QQuickItem *first = QmlView::findIn(sheetContent, QStringLiteral("tile-boxed"));
    ASSERT_TRUE(first);
    const QList<QQuickItem *> grid = first->parentItem()->childItems();
    const auto tiles = std::count_if(grid.cbegin(), grid.cend(), [](const QQuickItem *item) {
        return item->objectName().startsWith(QStringLiteral("tile-"));
    });
    ASSERT_GT(tiles, 10);

    QStringList stops;
    for (int i = 0; i < 120; ++i) {
        QQuickItem *now = press(QStringLiteral("Tab"));
        if (now == done || !now)
            break;
        ASSERT_TRUE(sheetContent->isAncestorOf(now)) << nameOf(now).toStdString() << " outside the sheet";
        stops.append(nameOf(now));
        // Scrolled once the move is laid out.
        EXPECT_TRUE(waitFor([&] { return inView(now) && marked(now); }, 5000))
            << stops.size() << ' ' << stops.last().toStdString() << ": " << marked(now).message();
    }
    EXPECT_EQ(stops.count(QStringLiteral("look")), tiles) << stops.join(u' ').toStdString();
    EXPECT_EQ(stops.count(QStringLiteral("pencil")), tiles);
    EXPECT_EQ(stops.count(QStringLiteral("face")), 8);
    EXPECT_TRUE(stops.contains(QStringLiteral("coldOpen")));
    EXPECT_EQ(stops.last(), QStringLiteral("reset"));
    view.expectNoWarnings(aroundTheSheets);
}

// Tab brings a look below the first rows into view, ringed; Space switches
// it on, as saved, and the keys stay on it.
TEST_F(RailSheetsByKeys, SpaceSwitchesALookBelowTheFirstRows)
{
    ASSERT_NO_FATAL_FAILURE(openVideoStyleSheet());
    int looks = 0;
    for (int i = 0; i < 60 && !(looks > 10 && !focused()->property("on").toBool()); ++i)
        looks += nameOf(press(QStringLiteral("Tab"))) == QStringLiteral("look") ? 1 : 0;
    QQuickItem *look = focused();
    ASSERT_EQ(nameOf(look), QStringLiteral("look")) << looks << " looks passed";
    ASSERT_TRUE(waitFor([&] { return inView(look) && marked(look); }));
    const QString id = look->parentItem()->objectName().mid(QStringLiteral("tile-").size());
    ASSERT_FALSE(storedPool().contains(id));
    savePng(QStringLiteral("keys-video-style-look"));
    XKeys::key(QStringLiteral("space"));
    EXPECT_TRUE(waitFor([&] { return storedPool().contains(id); })) << id.toStdString();
    EXPECT_TRUE(waitFor([&] { return look->property("on").toBool(); }));
    EXPECT_EQ(focused(), look);
    EXPECT_TRUE(marked(look));
    view.expectNoWarnings(aroundTheSheets);
}

// Return on a look's pencil opens its editor over the sheet, the keys on
// its Save, ringed; Escape closes the editor and leaves the sheet open, the
// keys back on the pencil, ringed.
TEST_F(RailSheetsByKeys, ReturnOnAPencilOpensItsEditorOverTheSheet)
{
    const QPointer<QQuickItem> pencil = firstPencilOfTheSheet();
    ASSERT_TRUE(pencil);
    QObject *editor = openEditorOf(pencil);
    ASSERT_TRUE(editor);
    savePng(QStringLiteral("keys-video-style-editor"));
    XKeys::key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !editor->property("visible").toBool(); }));
    EXPECT_TRUE(videoStyleSheet && videoStyleSheet->property("visible").toBool());
    EXPECT_TRUE(waitFor([&] { return focused() == pencil && marked(pencil); })) << nameOf(focused()).toStdString();
    view.expectNoWarnings(aroundTheSheets);
}

// Return in the editor of a built-in look saves its copy, a look of its own;
// the keys go to the copy's pencil, ringed and in view. Deleting the copy
// by keys gives them to the pencil in its place. Before, the looks made
// anew took the pencil that had the keys with them, and the keys fell back
// to the sheet with no ring.
TEST_F(RailSheetsByKeys, SaveInALooksEditorGivesTheKeysToTheCopysPencil)
{
    const QPointer<QQuickItem> pencil = firstPencilOfTheSheet();
    ASSERT_TRUE(pencil);
    QObject *editor = openEditorOf(pencil);
    ASSERT_TRUE(editor);
    XKeys::key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return !editor->property("visible").toBool(); })) << "Return didn't save";
    const QStringList copies = QDir(Workspace::root() + QStringLiteral("/templates"))
                                   .entryList({QStringLiteral("custom-*.json")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = copies.constFirst().chopped(5);
    const auto lookOf = [](QQuickItem *item) {
        for (; item; item = item->parentItem()) {
            if (item->objectName().startsWith(QStringLiteral("tile-")))
                return item->objectName().mid(5);
        }
        return QString();
    };
    EXPECT_TRUE(waitFor([&] {
        return nameOf(focused()) == QStringLiteral("pencil") && lookOf(focused()) == copy && marked(focused()) &&
               inView(focused());
    })) << nameOf(focused()).toStdString()
        << " of " << lookOf(focused()).toStdString();
    savePng(QStringLiteral("keys-video-style-saved-copy"));

    // Its Delete, two stops before Save; the confirmation rings Cancel,
    // which Return presses, and Delete is the next stop. The keys then go
    // to the pencil that took the copy's place, the last look's.
    QObject *again = openEditorOf(focused());
    ASSERT_TRUE(again);
    press(QStringLiteral("shift+Tab"));
    ASSERT_EQ(nameOf(press(QStringLiteral("shift+Tab"))), QStringLiteral("deleteButton"));
    XKeys::key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return nameOf(focused()) == QStringLiteral("keepButton") && marked(focused()); }))
        << nameOf(focused()).toStdString();
    savePng(QStringLiteral("keys-video-style-delete-confirmation"));
    ASSERT_EQ(nameOf(press(QStringLiteral("Tab"))), QStringLiteral("confirmDelete"));
    XKeys::key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return !again->property("visible").toBool(); })) << "not deleted";
    EXPECT_FALSE(QFileInfo::exists(Workspace::root() + QStringLiteral("/templates/") + copies.constFirst()));
    EXPECT_TRUE(waitFor([&] {
        return nameOf(focused()) == QStringLiteral("pencil") && !lookOf(focused()).isEmpty() &&
               lookOf(focused()) != copy && marked(focused()) && inView(focused());
    })) << nameOf(focused()).toStdString()
        << " of " << lookOf(focused()).toStdString();
    view.expectNoWarnings(aroundTheSheets);
}

// A call made into a reel with the keyboard alone, against a loopback AI
// service that the bundle's config.json names (the suite runs from a link in
// a folder of its own for this, see CMakeLists.txt), the real transcription
// with the stand-in speech model and the real render. The program reads its
// bundle and keeps its render queue once per process: one test a run.
class ContentByKeys : public MainWindowKeys
{
protected:
    void SetUp() override
    {
        MainWindowKeys::SetUp();
        if (IsSkipped())
            return;
        if (!ServiceBundle::alone())
            GTEST_SKIP() << "needs the suite linked alone into a folder of its own";
        ServiceBundle::name(ai);
        TestWorkspace::layOut();
        ASSERT_NO_FATAL_FAILURE(TestWorkspace::encodeQuickly());
        writeFile(scriptFile, R"({"segments":[{"start":2.0,"end":6.0,"text":" Pricing fails when nobody asks.",
            "words":[{"word":" Pricing","start":2.0,"end":2.5},{"word":" fails","start":2.6,"end":3.0}]}],
            "language":"en","duration":12.0})");
    }

    // Tab until the focus is on `name`: the names of the stops on the way,
    // each ringed.
    QStringList tabTo(const QString &name)
    {
        QStringList stops;
        for (int i = 0; i < 40 && nameOf(focused()) != name; ++i) {
            stops.append(nameOf(press(QStringLiteral("Tab"))));
            EXPECT_TRUE(marked(focused()));
        }
        return stops;
    }

    // A 12-second call of yesterday with its sidecar.
    void addTwelveSecondCall()
    {
        const QString media = Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".mp4");
        ASSERT_TRUE(MediaFixtures::call(media, 12));
        const QDateTime started = QDateTime::currentDateTimeUtc().addDays(-1);
        writeFile(Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".json"),
                  QStringLiteral(R"({"startedAt":"%1","endedAt":"%2","callName":"Weekly"})")
                      .arg(started.toString(Qt::ISODate), started.addSecs(12).toString(Qt::ISODate))
                      .toUtf8());
    }

    // The service answers the moments request with `body`, nothing else.
    void answerMoments(const QByteArray &body)
    {
        ai.setHandler([body](const HttpsTestServer::Request &request) {
            if (!request.target.endsWith("/v1/ai/moments"))
                return HttpsTestServer::reply(404);
            return HttpsTestServer::reply(200, body);
        });
    }

    HttpsTestServer ai;
    const QString scriptFile = home.path(QStringLiteral("whisper-script.json"));
    ScopedVariable pythonPath{"PYTHONPATH", KESTOVA_FAKE_WHISPER};
    ScopedVariable noBytecode{"PYTHONDONTWRITEBYTECODE", "1"};
    ScopedVariable script{"FAKE_WHISPER_SCRIPT", scriptFile.toUtf8()};
};

// From the window's first focus: Tab to "Discover content", Return; the AI's
// moment comes ticked, Tab to "Render selected", Space; the keys go to the
// reel, Tab to its Approve, Space, and they go to its Undo. The reel's file
// is there and the ledger has it approved.
TEST_F(ContentByKeys, DiscoversRendersAndApprovesAReel)
{
    ASSERT_NO_FATAL_FAILURE(addTwelveSecondCall());
    // The service finds one moment.
    answerMoments(R"({"result":{"clips":[
            {"id":"a","title":"Pricing fails","start":2.0,"end":6.0,"recommended":true,
             "spec":{"segs":[[2.0,6.0]],"title":"Pricing fails"}}],"posts":[]}})");
    ASSERT_NO_FATAL_FAILURE(showWindow(QStringLiteral("discover")));

    // The window starts at the sidebar's top; "Rediscover content" is off
    // until there is something to rediscover.
    QStringList rail = {QStringLiteral("refresh"), QStringLiteral("search"), QStringLiteral("add"),
                        QStringLiteral("row0"), QStringLiteral("schedule")};
    if (QQuickItem *recorder = find(QStringLiteral("chipAction")); recorder && recorder->isVisible())
        rail.append(QStringLiteral("chipAction"));
    rail.append(QStringLiteral("settingsButton"));
    EXPECT_EQ(tabTo(QStringLiteral("discover")), rail + QStringList(QStringLiteral("discover")));
    XKeys::key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("renderSelected")); }, 120000)) << "no moment found";
    savePng(QStringLiteral("keys-discovered"));
    // The moment comes ticked, as the service recommends it.
    const QStringList pane = {QStringLiteral("more"),     QStringLiteral("tabs"),       QStringLiteral("dismiss"),
                              QStringLiteral("chip-all"), QStringLiteral("chip-reels"), QStringLiteral("chip-posts")};
    const QStringList moment = {QStringLiteral("selectLink"), QStringLiteral("tick"), QStringLiteral("trash"),
                                QStringLiteral("disclosure"), QStringLiteral("renderSelected")};
    EXPECT_EQ(tabTo(QStringLiteral("renderSelected")), pane + moment);
    XKeys::key(QStringLiteral("space"));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("review-approve")); }, 240000)) << "no reel rendered";
    // The rendered moment's row goes with its button; the keys stay in
    // the pane, ringed, where the row stood: on the reel the render made,
    // or, when the row went before the reel came, on the control before the
    // row (the filter's last chip), next to the reel.
    // The reel's card may be made again as its poster and length come, and
    // the keys stay in it.
    const QStringList stand = {QStringLiteral("chip-posts"),     QStringLiteral("poster"),
                               QStringLiteral("review-approve"), QStringLiteral("review-reject"),
                               QStringLiteral("files"),          QStringLiteral("rerender"),
                               QStringLiteral("lookArrow")};
    EXPECT_TRUE(waitFor([&] { return stand.contains(nameOf(focused())); })) << nameOf(focused()).toStdString();
    EXPECT_TRUE(marked(focused()));
    savePng(QStringLiteral("keys-rendered"));
    const QString toApprove =
        stand.indexOf(nameOf(focused())) < 2 ? QStringLiteral("Tab") : QStringLiteral("shift+Tab");
    for (int i = 0; i < 8 && nameOf(focused()) != QStringLiteral("review-approve"); ++i)
        EXPECT_TRUE(marked(press(toApprove)));
    ASSERT_EQ(nameOf(focused()), QStringLiteral("review-approve"));
    XKeys::key(QStringLiteral("space"));

    const QDir output(Workspace::root() + QStringLiteral("/output/") + stem);
    const QStringList reels = output.entryList({QStringLiteral("*.mp4")}, QDir::Files);
    ASSERT_EQ(reels.size(), 1) << reels.join(u' ').toStdString();
    const QString reel = output.filePath(reels.first());
    EXPECT_TRUE(waitFor([&] {
        return std::holds_alternative<Lifecycle::ApprovedWaiting>(context->review().lifecycle(reel).state);
    })) << "not approved";
    // Approve gives way to Undo, which has the keys, ringed. Without Buffer
    // there are no drafts, and the card doesn't claim any.
    EXPECT_TRUE(waitFor([&] { return nameOf(focused()) == QStringLiteral("review-undo"); }))
        << nameOf(focused()).toStdString();
    EXPECT_TRUE(marked(focused()));
    QQuickItem *badge = QmlView::findIn(find(QStringLiteral("reel-0")), QStringLiteral("badge"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->property("text").toString(), QStringLiteral("Approved"));
    savePng(QStringLiteral("keys-approved"));
    // The service answers only the search: the settings' copy it is sent
    // is refused.
    view.expectNoWarnings(aroundTheWindow + QStringList{QStringLiteral("SettingsSync: push failed (404)")});
}

// A call with three moments, the first ticked: Space on "Render selected"
// leaves the keys on the button, ringed, once the reel is made, the
// rendered moment's row has gone and the button is off with nothing
// ticked; the next Tab goes on into the pane (the post below), not to the
// window's first stop.
TEST_F(ContentByKeys, RenderingOneOfThreeMomentsKeepsTheKeysOnTheButton)
{
    ASSERT_NO_FATAL_FAILURE(addTwelveSecondCall());
    answerMoments(R"({"result":{"clips":[
            {"id":"a","title":"Pricing fails","start":2.0,"end":6.0,"recommended":true,
             "spec":{"segs":[[2.0,6.0]],"title":"Pricing fails"}},
            {"id":"b","title":"Nobody asks","start":6.0,"end":9.0,
             "spec":{"segs":[[6.0,9.0]],"title":"Nobody asks"}},
            {"id":"c","title":"The ask","start":9.0,"end":12.0,
             "spec":{"segs":[[9.0,12.0]],"title":"The ask"}}],
            "posts":[{"type":"story","hook":"Price it","body":"A body"}]}})");
    ASSERT_NO_FATAL_FAILURE(showWindow(QStringLiteral("discover")));
    tabTo(QStringLiteral("discover"));
    XKeys::key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("renderSelected")); }, 120000)) << "no moment found";
    tabTo(QStringLiteral("renderSelected"));
    QQuickItem *button = focused();
    ASSERT_EQ(nameOf(button), QStringLiteral("renderSelected"));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Render selected (1)"));
    QObject *proposals = nullptr;
    for (QQuickItem *up = button; up && !proposals; up = up->parentItem()) {
        if (auto *model = up->property("model").value<QObject *>(); model && model->property("busy").isValid())
            proposals = model;
    }
    ASSERT_TRUE(proposals);
    XKeys::key(QStringLiteral("space"));

    // A short render may end before its busy state is ever seen: the test
    // waits for what it left, the reel and the row gone.
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("review-approve")); }, 240000)) << "no reel rendered";
    ASSERT_TRUE(waitFor([&] { return !proposals->property("busy").toBool(); }));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("card-a")); })) << "the rendered moment's row stays";
    EXPECT_EQ(nameOf(focused()), QStringLiteral("renderSelected"));
    EXPECT_EQ(focused() ? focused()->property("text").toString() : QString(), QStringLiteral("Render selected (0)"));
    // The page scrolls the button back into view once it is laid out anew.
    EXPECT_TRUE(waitFor([&] { return focused() && marked(focused()); }));
    savePng(QStringLiteral("keys-rendered-one-of-three"));
    EXPECT_EQ(nameOf(press(QStringLiteral("Tab"))), QStringLiteral("edit"));
    EXPECT_TRUE(marked(focused()));
    view.expectNoWarnings(aroundTheWindow + QStringList{QStringLiteral("SettingsSync: push failed (404)")});
}

} // namespace
