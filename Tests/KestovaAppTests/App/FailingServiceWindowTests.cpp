// The program's window as it composes it (its context and the window the
// shell loads) on an X server (Xvfb), against a loopback AI service that the
// bundle's config.json beside the program names, answering as a test tells
// it: what the recording's Content tab says after each answer of a clip
// search, and the wizard's brand step while the service fails. The program
// reads its bundle once per process: the suite runs from a link in a folder
// of its own (see CMakeLists.txt), and one service serves all its tests.
// Run by the "FailingServiceOnXvfb" test; skipped elsewhere.

#include "App/ComposedWindow.h"
#include "App/FinishedWizard.h"
#include "App/Model.h"
#include "Brand/BrandInterview.h"
#include "Brand/BrandWorld.h"
#include "HttpsTestServer.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "ServiceBundle.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "Updates/FakeUpdateEngine.h"
#include "Views/Setup/Onboarding.h"
#include "Views/Setup/SettingsSections.h"
#include "WaitFor.h"
#include "XKeys.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

using Reply = HttpsTestServer::Reply;

const QString call = QStringLiteral("2026-03-05_0900");
const QString otherCall = QStringLiteral("2026-03-04_0900");

const Reply busy500 = HttpsTestServer::reply(500, "Internal Server Error");
const Reply busy429 = HttpsTestServer::reply(429);
const Reply busy503 = HttpsTestServer::reply(503);
const Reply unreadable = HttpsTestServer::reply(200, "<html>gateway</html>");
const Reply refused = HttpsTestServer::reply(404);
const Reply tooLarge = HttpsTestServer::reply(413);
const Reply foundOne = HttpsTestServer::reply(200, R"({"result":{"clips":[
    {"id":"a","title":"Pricing fails","start":1.0,"end":3.0,"recommended":true,
     "spec":{"segs":[[1.0,3.0]],"title":"Pricing fails"}}],"posts":[]}})");

// What the window says of what the test does not give it: a sound server,
// and a service that answers only the searches and the interview.
const QStringList aroundTheWindow = {QStringLiteral("PulseAudioService: pa_context_connect() failed"),
                                     QStringLiteral("SettingsSync: push failed (404)")};

const QString busyWords = QStringLiteral("Reel search is busy right now. Our server couldn't finish the search. "
                                         "Nothing is wrong on your computer. Try again in a minute.");
const QString otherWords = QStringLiteral("Reel search hit a problem. Something went wrong while searching. Press Try "
                                          "again. If it keeps happening, use Copy details and send it to support.");
const QString tooLargeWords = QStringLiteral("This call is too long to search. The transcript is larger than one "
                                             "search can take. Trim the recording or split it, then try again.");

// What the service answers: each clip search the next of `moments`, every
// brand interview turn `brand`, anything else 404. Read by the server's
// thread.
struct Script
{
    QList<Reply> moments;
    Reply brand = HttpsTestServer::reply(404);
    int searches = 0;
    QMutex mutex;
};

// The program with its window at 1400 × 900 in a home of its own.
struct Session : ComposedWindow
{
    // A window made by `again`'s engine goes before that engine.
    ~Session() { window.reset(); }

    void start(QQmlEngine *engine = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(compose(engine));
        window->show();
        ASSERT_TRUE(waitFor([&] { return window->isExposed(); }));
    }
    // The program ended and started again in the same home: a new context,
    // and a new window in an engine of its own.
    void restart()
    {
        window.reset();
        context.reset();
        again = std::make_unique<QmlView>();
        ASSERT_NO_FATAL_FAILURE(start(&again->engine()));
    }

    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    void click(const QString &name) const
    {
        QQuickItem *item = find(name);
        ASSERT_TRUE(item && item->isVisible() && item->isEnabled()) << name.toStdString();
        QMetaObject::invokeMethod(item, "clicked");
    }

    // The selected recording's run banner: its row and its words (a card's
    // title and explanation, a row's text).
    QObject *banner() const
    {
        QQuickItem *item = find(QStringLiteral("runBanner"));
        return item ? item->property("banner").value<QObject *>() : nullptr;
    }
    QString row() const { return banner() ? banner()->property("row").toString() : QStringLiteral("(no banner)"); }
    QString words() const
    {
        QQuickItem *bannerItem = find(QStringLiteral("runBanner"));
        if (!bannerItem)
            return {};
        if (QQuickItem *title = QmlView::findIn(bannerItem, QStringLiteral("title")))
            return title->property("text").toString() + QStringLiteral(". ") +
                   QmlView::findIn(bannerItem, QStringLiteral("explanation"))->property("text").toString();
        if (QQuickItem *text = QmlView::findIn(bannerItem, QStringLiteral("statusText")))
            return text->property("text").toString();
        return {};
    }
    QString bannerControl(const QString &name) const
    {
        QQuickItem *control = QmlView::findIn(find(QStringLiteral("runBanner")), name);
        return control && control->isVisible() ? control->property("text").toString() : QString();
    }

    // The control that has the keys, and whether it shows the design
    // system's ring.
    QQuickItem *focused() const { return window->activeFocusItem(); }
    static QString nameOf(const QQuickItem *item)
    {
        if (!item)
            return QStringLiteral("(none)");
        return item->objectName().isEmpty() ? QString::fromUtf8(item->metaObject()->className()) : item->objectName();
    }
    static bool ringed(QQuickItem *item)
    {
        const QList<QQuickItem *> rings = QmlView::findAllIn(item, QStringLiteral("focusRing"));
        return std::any_of(rings.begin(), rings.end(), [](QQuickItem *ring) { return ring->isVisible(); });
    }

    std::unique_ptr<QmlView> again;
};

class FailingServiceWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (!ServiceBundle::alone())
            GTEST_SKIP() << "needs the suite linked alone into a folder of its own";
        ServiceBundle::name(service());
        service().setHandler([script = script](const HttpsTestServer::Request &request) {
            QMutexLocker lock(&script->mutex);
            if (request.path().endsWith("/v1/ai/brand"))
                return script->brand;
            if (!request.path().endsWith("/v1/ai/moments") || script->moments.isEmpty())
                return HttpsTestServer::reply(404);
            ++script->searches;
            return script->moments.takeFirst();
        });
    }

    static HttpsTestServer &service()
    {
        static HttpsTestServer server;
        return server;
    }
    int searches() const
    {
        QMutexLocker lock(&script->mutex);
        return script->searches;
    }

    // The wizard done, the workspace ready, two calls of yesterday, the
    // first transcribed (its search goes straight to the service); the
    // program started on the first.
    static void startWithTwoCalls(Session &session)
    {
        finishWizard();
        TestWorkspace::layOut();
        for (const QString &stem : {call, otherCall})
            ASSERT_NO_FATAL_FAILURE(ComposedWindow::addFinishedCall(stem, 4, QStringLiteral(R"("callName":"Weekly")")));
        ComposedWindow::addWords(call, 4);
        ASSERT_NO_FATAL_FAILURE(session.start());
        ASSERT_NO_FATAL_FAILURE(openContent(session, call));
    }

    // The call selected; it has no content, so its pane opens on "Source
    // call": "Content" picked.
    static void openContent(Session &session, const QString &stem)
    {
        session.context->model().setSelected(Workspace::recordingsDir() + u'/' + stem + QStringLiteral(".mp4"));
        QQuickItem *tabs = nullptr;
        ASSERT_TRUE(waitFor([&] {
            tabs = session.find(QStringLiteral("tabs"));
            return tabs && tabs->property("selection").toString() == QStringLiteral("source");
        }));
        QMetaObject::invokeMethod(tabs, "picked", Q_ARG(QVariant, QStringLiteral("reels")));
        ASSERT_TRUE(waitFor(
            [&] { return session.find(QStringLiteral("runBanner")) && session.shown(QStringLiteral("emptyState")); }));
    }

    // "Discover content" pressed with the service answering `reply`, until
    // that search is over.
    ::testing::AssertionResult discover(Session &session, const Reply &reply)
    {
        const int before = searches();
        {
            QMutexLocker lock(&script->mutex);
            script->moments.append(reply);
        }
        session.click(QStringLiteral("discover"));
        if (!waitFor([&] { return searches() == before + 1 && session.row() != QStringLiteral("run"); }, 60000))
            return ::testing::AssertionFailure() << "the search never ended: " << session.row().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The `other` failure's card: its words, Try again and Copy details.
    void expectTheCard(Session &session)
    {
        ASSERT_EQ(session.row(), QStringLiteral("searchFailure"));
        EXPECT_EQ(session.words(), otherWords);
        EXPECT_EQ(session.bannerControl(QStringLiteral("tryAgain")), QStringLiteral("Try again"));
        EXPECT_EQ(session.bannerControl(QStringLiteral("copyDetails")), QStringLiteral("Copy details"));
    }

    // The card's "Try again" pressed after one failed search, the service
    // finding one moment: the same search asked once more, and the moment
    // there to render.
    ::testing::AssertionResult tryAgainFindingOne(Session &session)
    {
        const int before = searches();
        {
            QMutexLocker lock(&script->mutex);
            script->moments.append(foundOne);
        }
        session.click(QStringLiteral("tryAgain"));
        if (!waitFor([&] { return searches() == before + 1 && session.find(QStringLiteral("renderSelected")); }))
            return ::testing::AssertionFailure() << "no moment found again: " << session.row().toStdString();
        QStringList asked;
        for (const ChatRecord::Message &message : session.context->model().chats().value(call).messages) {
            if (message.role == QStringLiteral("user"))
                asked.append(message.text);
        }
        if (asked.size() != 2 || asked.at(1) != asked.at(0))
            return ::testing::AssertionFailure() << "not the same search again: " << asked.join(u'|').toStdString();
        return ::testing::AssertionSuccess();
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
};

// Each answer of the service is told as what it is, whatever came before:
// a busy answer's pause holds automatic retries back, not the words. On
// another recording the busy card shows only while busy is the newest
// answer.
TEST_F(FailingServiceWindow, TheContentTabTellsTheNewestAnswer)
{
    const struct
    {
        const char *name;
        QList<Reply> answers;
        QString row;
        QString words;
        QString elsewhere;
    } cases[] = {
        {"busy, then unreadable", {busy500, unreadable}, QStringLiteral("searchFailure"), otherWords, QString()},
        {"busy, then refused", {busy429, refused}, QStringLiteral("searchFailure"), otherWords, QString()},
        {"busy, then too large", {busy503, tooLarge}, QStringLiteral("warning"), tooLargeWords, QString()},
        {"unreadable, then busy",
         {unreadable, busy500},
         QStringLiteral("aiProblem"),
         busyWords,
         QStringLiteral("aiProblem")},
        {"busy twice", {busy503, busy429}, QStringLiteral("aiProblem"), busyWords, QStringLiteral("aiProblem")},
        {"busy, then found", {busy500, foundOne}, QStringLiteral("status"), QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        ASSERT_NO_FATAL_FAILURE(startWithTwoCalls(session));
        for (const Reply &answer : c.answers)
            ASSERT_TRUE(discover(session, answer));
        EXPECT_EQ(session.row(), c.row);
        if (!c.words.isEmpty()) {
            EXPECT_EQ(session.words(), c.words);
        }
        if (c.row == QStringLiteral("status")) {
            EXPECT_TRUE(waitFor([&] { return session.find(QStringLiteral("renderSelected")); }));
        }

        ASSERT_NO_FATAL_FAILURE(openContent(session, otherCall));
        EXPECT_EQ(session.row(), c.elsewhere) << "on the other call";
        session.view.expectNoWarnings(aroundTheWindow);
    }
}

// An unreadable reply shows its words on the card with the two buttons
// they name: "Copy details" copies what support needs, "Try again" sends
// the same search again. Before it, the empty Content tab says what
// "Discover content" does when content isn't made by itself.
TEST_F(FailingServiceWindow, AnUnreadableReplyOffersTryAgainAndCopyDetails)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(startWithTwoCalls(session));
    QQuickItem *note = QmlView::findIn(session.find(QStringLiteral("emptyState")), QStringLiteral("note"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->property("text").toString(),
              QStringLiteral("Making content automatically after each call is off. Click Discover content and the app "
                             "proposes the moments worth posting in this call, the best ones ticked, and writes post "
                             "ideas. Render the ticked moments as reels, then approve what you like here."));
    session.savePng(QStringLiteral("failing-service-empty-content"));

    ASSERT_TRUE(discover(session, unreadable));
    ASSERT_NO_FATAL_FAILURE(expectTheCard(session));
    session.savePng(QStringLiteral("failing-service-other-banner"));

    session.click(QStringLiteral("copyDetails"));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Kestova "))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral(": other\nreply without a clip list: <html>gateway</html>")))
        << copied.toStdString();
    EXPECT_EQ(session.row(), QStringLiteral("searchFailure")) << "copying leaves the card";

    ASSERT_TRUE(tryAgainFindingOne(session));
    EXPECT_EQ(session.row(), QStringLiteral("status"));
    session.view.expectNoWarnings(aroundTheWindow);
}

// The card by keys, in a 1366 × 768 window: each of its buttons ringed as
// Tab reaches it and pressed by Return; Copy details keeps the keys. Try
// again makes way for the search it starts, and the card that tells the
// next failure (its own kind, or the busy one) has the keys back on its Try
// again, ringed; after a search that finds something they are at a ringed
// stop of the pane.
TEST_F(FailingServiceWindow, TheCardsButtonsAreRingedPressedByReturnAndKeepTheKeys)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    Session session;
    ASSERT_NO_FATAL_FAILURE(startWithTwoCalls(session));
    // The smallest window the program is made for.
    session.window->resize(1366, 768);
    ASSERT_NO_FATAL_FAILURE(XKeys::show(session.window.get()));
    ASSERT_TRUE(discover(session, unreadable));
    ASSERT_EQ(session.row(), QStringLiteral("searchFailure"));

    QQuickItem *bannerItem = session.find(QStringLiteral("runBanner"));
    ASSERT_TRUE(XKeys::tabTo(QmlView::findIn(bannerItem, QStringLiteral("tryAgain"))));
    EXPECT_TRUE(Session::ringed(session.focused()));
    XKeys::key(QStringLiteral("Tab"));
    QQuickItem *copy = QmlView::findIn(bannerItem, QStringLiteral("copyDetails"));
    ASSERT_TRUE(waitFor([&] { return copy->hasActiveFocus(); }));
    EXPECT_TRUE(Session::ringed(copy)) << "Copy details shows no ring";
    session.savePng(QStringLiteral("failing-service-keys-copy-details"));
    QGuiApplication::clipboard()->clear();
    XKeys::key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([] {
        return QGuiApplication::clipboard()->text().contains(
            QStringLiteral(": other\nreply without a clip list: <html>gateway</html>"));
    })) << "Return copies nothing: "
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(copy->hasActiveFocus() && Session::ringed(copy)) << "the keys stay on Copy details";
    XKeys::key(QStringLiteral("Tab"));
    QQuickItem *dismiss = QmlView::findIn(bannerItem, QStringLiteral("dismiss"));
    ASSERT_TRUE(waitFor([&] { return dismiss->hasActiveFocus(); }));
    EXPECT_TRUE(Session::ringed(dismiss));
    XKeys::key(QStringLiteral("shift+Tab"));
    XKeys::key(QStringLiteral("shift+Tab"));

    const struct
    {
        const char *name;
        Reply answer;
        QString row;
    } retries[] = {
        {"unreadable again", unreadable, QStringLiteral("searchFailure")},
        {"busy", busy500, QStringLiteral("aiProblem")},
        {"busy again", busy503, QStringLiteral("aiProblem")},
        {"found", foundOne, QStringLiteral("status")},
    };
    for (const auto &retry : retries) {
        SCOPED_TRACE(retry.name);
        QQuickItem *tryAgain = QmlView::findIn(bannerItem, QStringLiteral("tryAgain"));
        ASSERT_TRUE(tryAgain && waitFor([&] { return tryAgain->hasActiveFocus(); }))
            << "the keys are on " << Session::nameOf(session.focused()).toStdString();
        EXPECT_TRUE(Session::ringed(tryAgain));
        const int before = searches();
        {
            QMutexLocker lock(&script->mutex);
            script->moments.append(retry.answer);
        }
        XKeys::key(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return searches() == before + 1 && session.row() == retry.row; }, 60000))
            << session.row().toStdString();
    }
    // Where the pane put the keys as the card went: one of its stops, ringed.
    ASSERT_TRUE(waitFor([&] { return session.focused() && Session::ringed(session.focused()); }))
        << Session::nameOf(session.focused()).toStdString();
    bool inPane = false;
    for (QQuickItem *up = session.focused(); up && !inPane; up = up->parentItem())
        inPane = up->objectName() == QStringLiteral("tabContent") || up->objectName() == QStringLiteral("tabs");
    EXPECT_TRUE(inPane) << Session::nameOf(session.focused()).toStdString();
    session.view.expectNoWarnings(aroundTheWindow);
}

// A failed search is remembered with its chat: after a restart the card is
// back with its two buttons, Copy details copies the failure's kind and the
// reply's start, and Try again asks the service again with the same search.
TEST_F(FailingServiceWindow, AFailureRememberedAcrossARestartKeepsItsCard)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(startWithTwoCalls(session));
    ASSERT_TRUE(discover(session, unreadable));
    ASSERT_EQ(session.row(), QStringLiteral("searchFailure"));

    ASSERT_NO_FATAL_FAILURE(session.restart());
    ASSERT_NO_FATAL_FAILURE(openContent(session, call));
    ASSERT_NO_FATAL_FAILURE(expectTheCard(session));
    session.savePng(QStringLiteral("failing-service-restarted-card"));

    QGuiApplication::clipboard()->clear();
    session.click(QStringLiteral("copyDetails"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(
        QStringLiteral(": other\nreply without a clip list: <html>gateway</html>")))
        << QGuiApplication::clipboard()->text().toStdString();

    ASSERT_TRUE(tryAgainFindingOne(session));
    session.view.expectNoWarnings(aroundTheWindow);
}

// While the service fails, the wizard's brand step has the way on it has
// without a service address: Continue, up to the main window; the
// interview waits in Settings → Brand, where it goes on once the service
// answers.
TEST_F(FailingServiceWindow, TheBrandStepLetsTheUserOnWhileTheServiceFails)
{
    {
        QMutexLocker lock(&script->mutex);
        script->brand = busy500;
    }
    Session session;
    ASSERT_NO_FATAL_FAILURE(session.start());
    session.context->onboarding().jump(QStringLiteral("brandInterview"));
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *next = session.find(QStringLiteral("continue"));
        return next && next->isEnabled() && session.shown(QStringLiteral("chatBox"));
    })) << "no way on while the service fails";
    EXPECT_TRUE(session.shown(QStringLiteral("waitsInSettings")));
    session.savePng(QStringLiteral("failing-service-brand-step"));

    session.click(QStringLiteral("continue"));
    EXPECT_EQ(session.context->onboarding().current(), QStringLiteral("videoStyle"));
    session.context->onboarding().jump(QStringLiteral("complete"));
    ASSERT_TRUE(waitFor([&] { return session.shown(QStringLiteral("openKestova")); }));
    session.click(QStringLiteral("openKestova"));
    ASSERT_TRUE(waitFor([&] { return session.find(QStringLiteral("content")); })) << "the main window";
    EXPECT_TRUE(session.context->onboarding().onboardingComplete());
    EXPECT_FALSE(session.context->brandInterview().complete());

    {
        QMutexLocker lock(&script->mutex);
        script->brand = BrandWorld::answer(QStringLiteral("Hi! Who do you help?"));
    }
    session.context->settings().setSection(QStringLiteral("brand"));
    session.context->commands().settings();
    auto *settings = session.window->findChild<QQuickWindow *>(QStringLiteral("settings"));
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitFor([&] {
        return QmlView::findIn(settings->contentItem(), QStringLiteral("assistantBubble")) &&
               !session.context->brandInterview().busy();
    })) << "the interview goes on in the settings";
    std::cout << "window picture: "
              << XKeys::savePng(settings, QStringLiteral("failing-service-settings-brand")).toStdString() << '\n';
    session.view.expectNoWarnings(aroundTheWindow);
}

} // namespace
