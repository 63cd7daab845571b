// The brand interview step in a real window on an X server (Xvfb), driven
// by keys that go through the X server, against the faked AI service: run
// by the "BrandInterviewOnXvfb" test; skipped elsewhere.

#include "Views/Chat/WritingStyleCardModel.h"

#include "Brand/BrandWorld.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "WaitFor.h"
#include "XKeys.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <iostream>

namespace {

class BrandInterviewWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
    }

    QQuickItem *show()
    {
        step = view.load(QStringLiteral("Kestova"), QStringLiteral("BrandInterviewStep"),
                         {{QStringLiteral("interview"), QVariant::fromValue(&interview)},
                          {QStringLiteral("styleCard"), QVariant::fromValue(&card)}},
                         760);
        if (step)
            XKeys::show(step->window());
        return step;
    }

    static void keys(const QString &name) { XKeys::key(name); }
    static void type(const QString &text) { XKeys::type(text); }

    // Tab until the item named `name` inside the item named `within` has
    // the keyboard.
    bool tabTo(const QString &within, const QString &name)
    {
        QQuickItem *scope = view.find(within);
        return XKeys::tabTo(scope && scope->objectName() == name ? scope : QmlView::findIn(scope, name));
    }

    void savePng(const QString &name)
    {
        std::cout << "window picture: " << XKeys::savePng(step->window(), name).toStdString() << '\n';
    }

    bool shown(const char *name)
    {
        QQuickItem *item = view.find(QString::fromUtf8(name));
        return item && item->isVisible();
    }

    BrandWorld world;
    BrandInterview interview{world.options()};
    WritingStyleCardModel card{WritingStyleCardModel::Services{.workspace = {}, .ai = world.ai()}};
    QmlView view;
    QQuickItem *step = nullptr;
};

// A whole interview by keyboard: answers go with Return, the working line
// shows while the service thinks, a plan comes back as a table, and the
// finished interview shows its status line and makes the step ready.
// "Start over" opens it again.
TEST_F(BrandInterviewWindow, AWholeInterviewByKeyboard)
{
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Hi! Who do you help, and with what?")));
    HttpsTestServer::Reply plan = BrandWorld::answer(
        QStringLiteral("Here is a first plan:\n\n| Day | Post | Goal |\n|---|---|---|\n"
                       "| Mon | A story from a call | Trust |\n| Thu | One myth, busted | Reach |\n\n"
                       "Does that sound like you?"));
    plan.delayMs = 1500;
    world.server.enqueue(plan);
    world.server.enqueue(BrandWorld::answer(
        QStringLiteral("Done \u2014 your profile is saved."), true,
        {{QStringLiteral("brandMd"), QStringLiteral("# Brand profile\n\nI help small clinics look trustworthy.\n")},
         {QStringLiteral("brandJson"), QStringLiteral(R"({"primary":"#1F3A5F","accent":"#D4AF5F"})")},
         {QStringLiteral("settingsJson"), QStringLiteral(R"({"tone":"warm"})")}}));
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Let's go again. Who do you help?")));

    ASSERT_TRUE(show());
    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));
    EXPECT_FALSE(step->property("ready").toBool());

    ASSERT_TRUE(tabTo(QStringLiteral("input"), QStringLiteral("textArea")));
    type(QStringLiteral("Small clinics, with their websites."));
    keys(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return interview.busy(); }));
    EXPECT_TRUE(shown("workingLine"));
    savePng(QStringLiteral("brand-window-working"));

    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));
    ASSERT_TRUE(waitFor([&] { return view.find(QStringLiteral("grid")) != nullptr; }));
    savePng(QStringLiteral("brand-window-plan"));

    type(QStringLiteral("Yes, that's me."));
    keys(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return step->property("ready").toBool(); }));
    EXPECT_TRUE(shown("savedLine"));
    EXPECT_EQ(world.sentTurns(2).constLast(), QStringLiteral("user: Yes, that's me."));
    EXPECT_TRUE(readFile(world.workspaceFile(QStringLiteral("brand.md"))).contains("small clinics"));
    savePng(QStringLiteral("brand-window-complete"));

    ASSERT_TRUE(tabTo(QStringLiteral("startOver"), QStringLiteral("startOver")));
    keys(QStringLiteral("space"));
    ASSERT_TRUE(waitFor([&] { return world.server.requests().size() == 4 && !interview.busy(); }));
    EXPECT_EQ(world.sentTurns(3), QStringList{QStringLiteral("user: ") + BrandInterview::redoOpener});
    EXPECT_TRUE(step->property("ready").toBool());
    EXPECT_EQ(interview.lines().size(), 1);
    savePng(QStringLiteral("brand-window-start-over"));
}

// The writing style: typed, rewritten by the service, then saved.
TEST_F(BrandInterviewWindow, RewriteTheWritingStyleThenSave)
{
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Who do you help?")));
    world.server.enqueue(HttpsTestServer::reply(200, R"({"style":"Short sentences. Plain words. No emoji."})"));
    ASSERT_TRUE(show());
    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));

    ASSERT_TRUE(tabTo(QStringLiteral("style"), QStringLiteral("textArea")));
    type(QStringLiteral("i write short, no emojis"));
    ASSERT_TRUE(waitFor([&] { return card.text() == QStringLiteral("i write short, no emojis"); }));
    ASSERT_TRUE(tabTo(QStringLiteral("writingStyle"), QStringLiteral("rewrite")));
    keys(QStringLiteral("space"));
    ASSERT_TRUE(waitFor([&] { return card.status() == WritingStyleCardModel::rewrittenStatus; }));
    EXPECT_EQ(QJsonDocument::fromJson(world.server.requests().value(1).body).object().value(QStringLiteral("draft")),
              QJsonValue(QStringLiteral("i write short, no emojis")));
    EXPECT_FALSE(QFileInfo::exists(world.workspaceFile(QStringLiteral("writing-style.md"))));
    savePng(QStringLiteral("brand-window-style-rewritten"));

    ASSERT_TRUE(tabTo(QStringLiteral("writingStyle"), QStringLiteral("save")));
    keys(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return card.status() == WritingStyleCardModel::savedStatus; }));
    EXPECT_EQ(readFile(world.workspaceFile(QStringLiteral("writing-style.md"))),
              QByteArray("Short sentences. Plain words. No emoji."));
    savePng(QStringLiteral("brand-window-style-saved"));
}

} // namespace
