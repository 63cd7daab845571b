// The brand interview step and the writing-style card offscreen, against
// the faked AI service.

#include "Views/Chat/WritingStyleCardModel.h"

#include "Brand/BrandWorld.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "WaitFor.h"

#include <QFileInfo>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

class BrandInterviewStepTest : public testing::Test
{
protected:
    QQuickItem *load(QmlView &view, bool inSettings = false)
    {
        QQuickItem *step = view.load(QStringLiteral("Kestova"), QStringLiteral("BrandInterviewStep"),
                                     {{QStringLiteral("interview"), QVariant::fromValue(&interview)},
                                      {QStringLiteral("styleCard"), QVariant::fromValue(&card)},
                                      {QStringLiteral("inSettings"), inSettings}},
                                     760);
        view.grab();
        return step;
    }
    static bool shown(QmlView &view, const char *name)
    {
        QQuickItem *item = view.find(QString::fromUtf8(name));
        return item && item->isVisible();
    }

    BrandWorld world;
    BrandInterview interview{world.options()};
    WritingStyleCardModel card{WritingStyleCardModel::Services{.workspace = {}, .ai = world.ai()}};
};

// A first run: the working line under an empty transcript, nothing to
// send until the first question is there, not ready.
TEST_F(BrandInterviewStepTest, AFirstRunWaitsForTheFirstQuestion)
{
    HttpsTestServer::Reply first = BrandWorld::answer(QStringLiteral("Hi! **Who** do you help?"));
    first.delayMs = 400;
    world.server.enqueue(first);
    QmlView view;
    QQuickItem *step = load(view);
    ASSERT_TRUE(step);
    EXPECT_TRUE(interview.busy());
    EXPECT_FALSE(step->property("ready").toBool());
    EXPECT_TRUE(shown(view, "transcript"));
    EXPECT_TRUE(shown(view, "workingLine"));
    EXPECT_FALSE(shown(view, "savedLine"));
    EXPECT_FALSE(shown(view, "savedProfile"));
    EXPECT_FALSE(view.find(QStringLiteral("send"))->isEnabled());
    EXPECT_FALSE(view.find(QStringLiteral("startOver"))->isEnabled());
    EXPECT_EQ(view.find(QStringLiteral("eyebrow"))->property("text").toString(),
              QStringLiteral("Step 4 of 8 \u00B7 Brand interview"));
    view.savePng(QStringLiteral("brand-step-first-run"));

    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));
    view.grab();
    EXPECT_FALSE(shown(view, "workingLine"));
    EXPECT_TRUE(view.find(QStringLiteral("send"))->isEnabled());
    EXPECT_TRUE(view.find(QStringLiteral("assistantBubble")));
    view.savePng(QStringLiteral("brand-step-talking"));
    view.expectNoWarnings();
}

// A saved profile: the status line and the saved-profile state at once,
// ready; an answer typed there continues the chat in the same box.
TEST_F(BrandInterviewStepTest, ASavedProfileShowsItsState)
{
    world.completeProfile();
    world.writeHistory(
        {{QStringLiteral("user"), BrandInterview::opener}, {QStringLiteral("assistant"), QStringLiteral("All set.")}});
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Changed: you now sound *drier*.")));
    QmlView view;
    QQuickItem *step = load(view, true);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->property("ready").toBool());
    EXPECT_TRUE(shown(view, "savedLine"));
    EXPECT_TRUE(shown(view, "savedProfile"));
    EXPECT_FALSE(shown(view, "transcript"));
    EXPECT_EQ(view.find(QStringLiteral("eyebrow"))->property("text").toString(), QStringLiteral("Brand interview"));
    view.savePng(QStringLiteral("brand-step-saved-profile"));

    QMetaObject::invokeMethod(view.find(QStringLiteral("input")), "send",
                              Q_ARG(QString, QStringLiteral("Drier, please.")));
    view.grab();
    EXPECT_TRUE(shown(view, "transcript"));
    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));
    view.grab();
    EXPECT_TRUE(shown(view, "savedLine"));
    EXPECT_TRUE(step->property("ready").toBool());
    EXPECT_EQ(world.sentTurns(0).size(), 3);
    view.savePng(QStringLiteral("brand-step-saved-and-talking"));
    view.expectNoWarnings();
}

// The interview finishes while the step shows: the status line appears and
// the step becomes ready without leaving it.
TEST_F(BrandInterviewStepTest, FinishingMakesTheStepReady)
{
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Last one: emoji?")));
    world.server.enqueue(
        BrandWorld::answer(QStringLiteral("Your profile is saved."), true,
                           {{QStringLiteral("brandMd"), QStringLiteral("# Brand profile\n\nClinics, plainly.")},
                            {QStringLiteral("settingsJson"), QStringLiteral("{}")}}));
    QmlView view;
    QQuickItem *step = load(view);
    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));
    interview.send(QStringLiteral("No emoji."));
    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));
    view.grab();
    EXPECT_TRUE(step->property("ready").toBool());
    EXPECT_TRUE(shown(view, "savedLine"));
    EXPECT_TRUE(shown(view, "transcript"));
    view.expectNoWarnings();
}

// No service address: one sentence in place of the chat, nothing sent, and
// the step may be passed with the profile left as it was.
TEST_F(BrandInterviewStepTest, WithoutAServiceTheStepSaysSoAndMayBePassed)
{
    BrandInterview::Options options = world.options();
    options.ai.apiURL = QString();
    BrandInterview offline(options);
    for (const bool inSettings : {false, true}) {
        SCOPED_TRACE(inSettings);
        QmlView view;
        QQuickItem *step = view.load(QStringLiteral("Kestova"), QStringLiteral("BrandInterviewStep"),
                                     {{QStringLiteral("interview"), QVariant::fromValue(&offline)},
                                      {QStringLiteral("styleCard"), QVariant::fromValue(&card)},
                                      {QStringLiteral("inSettings"), inSettings}},
                                     760);
        ASSERT_TRUE(step);
        view.grab();
        EXPECT_TRUE(step->property("ready").toBool());
        EXPECT_TRUE(shown(view, "noService"));
        EXPECT_FALSE(shown(view, "chatBox"));
        EXPECT_FALSE(shown(view, "startOver"));
        EXPECT_FALSE(shown(view, "savedLine"));
        EXPECT_TRUE(shown(view, "writingStyle"));
        EXPECT_EQ(view.find(QStringLiteral("noServiceText"))->property("text").toString(),
                  inSettings ? QStringLiteral("This copy of Kestova isn't connected to the Kestova service that writes "
                                              "your brand profile, so the interview opens here once it is.")
                             : QStringLiteral("This copy of Kestova isn't connected to the Kestova service that writes "
                                              "your brand profile. Continue now; the interview waits for you in "
                                              "Settings \u2192 Brand."));
        view.savePng(inSettings ? QStringLiteral("brand-step-no-service-settings")
                                : QStringLiteral("brand-step-no-service"));
        view.expectNoWarnings();
    }
    EXPECT_FALSE(offline.busy());
    EXPECT_TRUE(world.server.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(world.historyPath()));
    EXPECT_FALSE(offline.complete());
}

// A configured service that fails: the interview's own words in the chat
// and, as without an address, a way on: the step may be passed, and the
// wizard says the interview waits in the settings. Once the service
// answers, the step waits for the interview again.
TEST_F(BrandInterviewStepTest, AFailingServiceLetsTheStepBePassed)
{
    world.server.enqueue(HttpsTestServer::reply(503, "down"));
    QmlView view;
    QQuickItem *step = load(view);
    ASSERT_TRUE(step);
    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));
    view.grab();
    EXPECT_TRUE(step->property("ready").toBool());
    EXPECT_TRUE(shown(view, "chatBox"));
    EXPECT_FALSE(shown(view, "noService"));
    EXPECT_TRUE(shown(view, "waitsInSettings"));
    EXPECT_EQ(view.find(QStringLiteral("waitsInSettings"))->property("text").toString(),
              QStringLiteral("Continue now if you like; the interview waits for you in Settings \u2192 Brand."));
    // The opening request failed: no answer to type again; the button its
    // words name is there to press.
    ASSERT_EQ(interview.lines().size(), 1);
    EXPECT_EQ(interview.lines().constFirst().text,
              QStringLiteral("\u26A0\uFE0F The brand interview is busy right now. Our server couldn't start the "
                             "interview. Nothing is wrong on your computer. Press Start over in a minute for the "
                             "first question."));
    QQuickItem *startOver = view.find(QStringLiteral("startOver"));
    ASSERT_TRUE(startOver);
    EXPECT_TRUE(startOver->isVisible() && startOver->isEnabled());
    EXPECT_EQ(startOver->property("text").toString(), QStringLiteral("Start over"));
    view.savePng(QStringLiteral("brand-step-service-failed"));

    // The same interview in the settings asks again; the service answers.
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Who do you help?")));
    QmlView settings;
    ASSERT_TRUE(load(settings, true));
    EXPECT_FALSE(shown(settings, "waitsInSettings"));
    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));
    view.grab();
    EXPECT_FALSE(step->property("ready").toBool());
    EXPECT_FALSE(shown(view, "waitsInSettings"));
    view.expectNoWarnings();
    settings.expectNoWarnings();
}

// The step in two places (wizard and settings) shows one conversation.
TEST_F(BrandInterviewStepTest, TwoViewsOneConversation)
{
    world.server.enqueue(BrandWorld::answer(QStringLiteral("Who do you help?")));
    QmlView wizard;
    ASSERT_TRUE(load(wizard));
    QmlView settings;
    ASSERT_TRUE(load(settings, true));
    ASSERT_TRUE(waitFor([&] { return !interview.busy(); }));
    EXPECT_EQ(world.server.requests().size(), 1);
    wizard.grab();
    settings.grab();
    EXPECT_TRUE(wizard.find(QStringLiteral("assistantBubble")));
    EXPECT_TRUE(settings.find(QStringLiteral("assistantBubble")));
    wizard.expectNoWarnings();
}

TEST_F(BrandInterviewStepTest, TheWritingStyleCard)
{
    writeFile(world.workspaceFile(QStringLiteral("writing-style.md")), "\nShort sentences. No emoji.\n");
    WritingStyleCardModel model(WritingStyleCardModel::Services{.workspace = {}, .ai = world.ai()});
    QmlView view;
    QQuickItem *card = view.load(QStringLiteral("Kestova"), QStringLiteral("WritingStyleCard"),
                                 {{QStringLiteral("model"), QVariant::fromValue(&model)}}, 640);
    ASSERT_TRUE(card);
    EXPECT_EQ(view.find(QStringLiteral("style"))->property("text").toString(),
              QStringLiteral("Short sentences. No emoji."));
    EXPECT_GE(view.find(QStringLiteral("style"))->height(), 140);
    EXPECT_FALSE(view.find(QStringLiteral("examples"))->isVisible());
    EXPECT_EQ(view.find(QStringLiteral("toggleExamples"))->property("text").toString(),
              QStringLiteral("Add example posts"));
    view.savePng(QStringLiteral("writing-style-card"));

    QMetaObject::invokeMethod(view.find(QStringLiteral("toggleExamples")), "clicked");
    view.grab();
    EXPECT_TRUE(view.find(QStringLiteral("examples"))->isVisible());
    EXPECT_EQ(view.find(QStringLiteral("toggleExamples"))->property("text").toString(),
              QStringLiteral("Hide examples"));
    view.find(QStringLiteral("style"))->setProperty("text", QString());
    EXPECT_FALSE(view.find(QStringLiteral("rewrite"))->isEnabled());
    view.find(QStringLiteral("examples"))->setProperty("text", QStringLiteral("My best post."));
    EXPECT_TRUE(view.find(QStringLiteral("rewrite"))->isEnabled());

    world.server.enqueue(HttpsTestServer::reply(200, R"({"style":"Plain words."})"));
    QMetaObject::invokeMethod(view.find(QStringLiteral("rewrite")), "clicked");
    EXPECT_EQ(view.find(QStringLiteral("rewrite"))->property("text").toString(), QStringLiteral("Rewriting\u2026"));
    ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
    EXPECT_EQ(view.find(QStringLiteral("style"))->property("text").toString(), QStringLiteral("Plain words."));
    EXPECT_EQ(view.find(QStringLiteral("status"))->property("text").toString(),
              QStringLiteral("Rewritten. Check it, then Save."));
    view.savePng(QStringLiteral("writing-style-card-rewritten"));
    view.expectNoWarnings();
}

} // namespace
