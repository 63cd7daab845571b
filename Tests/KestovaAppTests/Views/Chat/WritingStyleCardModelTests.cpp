#include "Views/Chat/WritingStyleCardModel.h"

#include "Brand/BrandWorld.h"
#include "QtPrinters.h"
#include "WaitFor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class WritingStyleCardTest : public testing::Test
{
protected:
    std::unique_ptr<WritingStyleCardModel> card()
    {
        return std::make_unique<WritingStyleCardModel>(
            WritingStyleCardModel::Services{.workspace = {}, .ai = world.ai()});
    }
    QString styleFile() const { return world.workspaceFile(QStringLiteral("writing-style.md")); }
    QJsonObject sent(qsizetype request) const
    {
        return QJsonDocument::fromJson(world.server.requests().value(request).body).object();
    }

    BrandWorld world;
};

TEST_F(WritingStyleCardTest, OpensOnTheTrimmedFileAndSavesAsTyped)
{
    auto empty = card();
    EXPECT_EQ(empty->text(), QString());
    EXPECT_FALSE(empty->canRewrite());
    EXPECT_FALSE(QFileInfo::exists(styleFile())); // nothing made until Save

    writeFile(styleFile(), "\n\n  Short sentences.\nNo emoji.\n\n");
    auto model = card();
    EXPECT_EQ(model->text(), QStringLiteral("Short sentences.\nNo emoji."));
    QSignalSpy status(model.get(), &WritingStyleCardModel::statusChanged);
    model->setText(QStringLiteral("\nDry. \n"));
    model->save();
    model->save();
    EXPECT_EQ(readFile(styleFile()), QByteArray("\nDry. \n"));
    EXPECT_EQ(model->status(), QStringLiteral("Saved."));
    EXPECT_EQ(status.size(), 2); // each Save tells its outcome

    writeFile(styleFile(), " \n\n");
    auto blank = card();
    EXPECT_EQ(blank->text(), QString());
    blank->save();
    EXPECT_EQ(readFile(styleFile()), QByteArray());

    // The workspace gone (a file in its place): the file stays, the text too.
    QDir(Workspace::root()).removeRecursively();
    writeFile(Workspace::root(), "not a folder");
    model->save();
    EXPECT_TRUE(model->status().startsWith(QStringLiteral("Couldn't save: "))) << model->status().toStdString();
    EXPECT_GT(model->status().size(), QStringLiteral("Couldn't save: ").size());
    EXPECT_EQ(model->text(), QStringLiteral("\nDry. \n"));
}

// Blank style text and no examples: no rewrite. Any example, blanks
// included, allows one; blank examples are not sent, hidden ones are.
TEST_F(WritingStyleCardTest, RewriteSendsTheTextAndExamples)
{
    world.server.enqueue(HttpsTestServer::reply(200, R"({"style":"Warm, short, no jargon."})"));
    world.server.enqueue(HttpsTestServer::reply(200, R"({"style":"Warmer."})"));
    writeFile(styleFile(), "old style");
    auto model = card();
    model->setText(QStringLiteral("  \n "));
    EXPECT_FALSE(model->canRewrite());
    model->setExamples(QStringLiteral(" "));
    EXPECT_TRUE(model->canRewrite());

    model->rewrite();
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(model->canRewrite());
    ASSERT_TRUE(waitFor([&] { return !model->busy(); }));
    EXPECT_EQ(sent(0), (QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("tok")},
                                    {QStringLiteral("draft"), QStringLiteral("  \n ")}}));
    EXPECT_EQ(model->text(), QStringLiteral("Warm, short, no jargon."));
    EXPECT_EQ(model->status(), QStringLiteral("Rewritten. Check it, then Save."));
    EXPECT_EQ(readFile(styleFile()), QByteArray("old style")); // not saved yet

    model->setExamples(QStringLiteral("  My post.\n"));
    model->setShowExamples(true);
    model->setShowExamples(false);
    model->rewrite();
    ASSERT_TRUE(waitFor([&] { return !model->busy(); }));
    EXPECT_EQ(sent(1).value(QStringLiteral("examples")), QJsonValue(QStringLiteral("My post.")));
    EXPECT_EQ(model->examples(), QStringLiteral("  My post.\n")); // hiding keeps them
}

TEST_F(WritingStyleCardTest, AFailedRewriteKeepsTheText)
{
    world.server.enqueue(HttpsTestServer::reply(500, "boom"));
    world.server.enqueue(HttpsTestServer::reply(200, R"({"style":"  "})"));
    auto model = card();
    model->setText(QStringLiteral("Mine."));
    model->rewrite();
    ASSERT_TRUE(waitFor([&] { return !model->busy(); }));
    EXPECT_EQ(model->text(), QStringLiteral("Mine."));
    EXPECT_EQ(model->status(), (AIError{AIError::Kind::Server, {}}.errorDescription(AIError::Use::WritingStyle)));
    EXPECT_TRUE(model->canRewrite());

    model->rewrite();
    ASSERT_TRUE(waitFor([&] { return !model->busy(); }));
    EXPECT_EQ(model->status(), (AIError{AIError::Kind::Other, {}}.errorDescription(AIError::Use::WritingStyle)));
    EXPECT_EQ(model->text(), QStringLiteral("Mine."));
}

// No service address: the card says so, names where the address goes and
// keeps the text.
TEST_F(WritingStyleCardTest, WithoutAServiceAddressTheCardSaysSo)
{
    AIClient::Options ai = world.ai();
    ai.apiURL = QString();
    WritingStyleCardModel model(WritingStyleCardModel::Services{.workspace = {}, .ai = ai});
    model.setText(QStringLiteral("Mine."));
    model.rewrite();
    ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
    EXPECT_EQ(model.status(), QStringLiteral("Rewriting your writing style needs the Kestova service, and this copy of "
                                             "Kestova has no address for it (\"apiURL\" in the bundle's config.json)."));
    EXPECT_EQ(model.text(), QStringLiteral("Mine."));
    EXPECT_TRUE(world.server.requests().isEmpty());
}

} // namespace
