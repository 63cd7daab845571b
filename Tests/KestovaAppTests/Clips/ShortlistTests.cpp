#include "Clips/ColdOpenStore.h"
#include "Clips/Shortlist.h"
#include "Clips/ShortlistWatcher.h"
#include "Clips/TemplateOverrides.h"

#include "ColdOpenOverrides.h"
#include "QtPrinters.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString stem = QStringLiteral("2026-03-04_0930");

TEST(Shortlist, StrictReader)
{
    struct Case
    {
        const char *json;
        bool readable;
    };
    const Case cases[] = {
        {R"({"clips":[]})", true},
        {R"({"clips":[{"id":"A","title":"t","recommended":null,"extra":{"x":1},"spec":{"segs":[[1,2]]}}]})", true},
        {R"({"clips":[{"id":"A","title":"t","start":12,"end":24.5,"flags":["x"]}],"notes":null,"other":3})", true},
        {R"({"clips":[{"id":"A"}]})", false},
        {R"({"clips":[{"id":"A","title":null}]})", false},
        {R"({"notes":"no clips"})", false},
        {R"({"clips":{}})", false},
        {R"({"clips":[{"id":"A","title":"t","start":"12"}]})", false},
        {R"({"clips":[{"id":"A","title":"t","recommended":1}]})", false},
        {R"({"clips":[{"id":"A","title":"t","flags":"x"}]})", false},
        {R"({"clips":[{"id":"A","title":"t","spec":{"look":3}}]})", false},
        {R"({"clips":[{"id":"A","title":"t","spec":[]}]})", false},
        {R"({"clips":[3]})", false},
        {R"({"clips":[],"unusable":["a",2]})", false},
        {R"([])", false},
        {"not json", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Shortlist::decode(c.json).has_value(), c.readable) << c.json;

    const auto shortlist = Shortlist::decode(R"({"recording":"r","createdAt":"yesterday","clips":[
        {"id":"b","title":"Beta","start":75.9,"end":130,"recommended":true,"template":"teal"}]})");
    ASSERT_TRUE(shortlist);
    EXPECT_EQ(shortlist->createdAt, QStringLiteral("yesterday"));
    EXPECT_EQ(shortlist->clips.at(0).id, QStringLiteral("b"));
    EXPECT_EQ(shortlist->clips.at(0).recommended, true);
    EXPECT_EQ(shortlist->clips.at(0).start, 75.9);
}

TEST(Shortlist, ProposedTemplateAndLengthLabel)
{
    using Clip = Shortlist::Clip;
    using Spec = Shortlist::Clip::Spec;
    const std::pair<Clip, std::optional<QString>> templates[] = {
        {Clip{.templateID = QStringLiteral("teal")}, QStringLiteral("lowerthird")},
        {Clip{.templateID = QStringLiteral("Teal")}, QStringLiteral("Teal")},
        {Clip{.templateID = QStringLiteral("mono"), .spec = Spec{.templateID = QStringLiteral("pop")}},
         QStringLiteral("mono")},
        {Clip{.spec = Spec{.look = QStringLiteral("dim")}}, QStringLiteral("cinematic")},
        {Clip{.spec = Spec{.templateID = QStringLiteral("ink"), .look = QStringLiteral("dim")}},
         QStringLiteral("boxed")},
        {Clip{.spec = Spec{}}, std::nullopt},
        {Clip{}, std::nullopt},
    };
    for (const auto &[clip, expected] : templates)
        EXPECT_EQ(clip.proposedTemplate(), expected);

    const std::pair<Clip, std::optional<QString>> lengths[] = {
        {Clip{.length = 12.5}, QStringLiteral("13 s")},
        {Clip{.length = -2.5}, QStringLiteral("-3 s")},
        {Clip{.start = 10, .end = 24.4}, QStringLiteral("14 s")},
        {Clip{.start = 10, .end = 10}, std::nullopt},
        {Clip{.start = 10}, std::nullopt},
        {Clip{.length = 1e300}, std::nullopt},
        {Clip{.length = std::numeric_limits<double>::quiet_NaN()}, std::nullopt},
    };
    for (const auto &[clip, expected] : lengths)
        EXPECT_EQ(clip.lengthLabel(), expected);
}

TEST(Shortlist, LooksLikeShortlist)
{
    const std::pair<const char *, bool> cases[] = {
        {"Found 2.\n   ## SHORTLIST of today", true},
        {"\t### Shortlist", true},
        {"| A | Title | 1:15 |", true},
        {"| A | Title |", false},
        {"| a | Title | 1:15 |", false},
        {"| AB | Title | 1:15 |", false},
        {"| 1 | Title | 1:15 |", false},
        {"A | Title | 1:15", false},
        {"# Shortlist", false},
        {"", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Shortlist::looksLikeShortlist(QString::fromLatin1(text)), expected) << text;
}

TEST(Shortlist, LoadAttachesHookFieldsOfTheClipsOwnId)
{
    TempHome home;
    const QString workspace = home.path(QStringLiteral("ws"));
    writeFile(Shortlist::path(stem, workspace), R"({"clips":[
        {"id":"A","title":"One","hookInfo":"anything","hookType":"Belief","spec":{"hook":[12.5,14.0]}},
        {"id":"B","title":"Two","hookInfo":{"line":"x"}}]})");
    const auto shortlist = Shortlist::load(stem, workspace);
    ASSERT_TRUE(shortlist);
    ASSERT_TRUE(shortlist->clips[0].hookInfo);
    EXPECT_TRUE(shortlist->clips[0].hookInfo->hasHook());
    EXPECT_EQ(shortlist->clips[0].hookInfo->kind, HookFields::Kind::Belief);
    EXPECT_EQ(shortlist->clips[1].hookInfo, HookFields{.id = QStringLiteral("B")});
    EXPECT_EQ(Shortlist::load(QStringLiteral("../x"), workspace), std::nullopt);
    EXPECT_EQ(Shortlist::load(QStringLiteral("other"), workspace), std::nullopt);
}

TEST(Shortlist, RenderedIDsFromReelFileNames)
{
    TempHome home;
    const QString workspace = home.path(QStringLiteral("ws"));
    EXPECT_TRUE(Shortlist::renderedIDs(stem, workspace).isEmpty());
    for (const char *name : {"A_pricing-fails.mp4", "b_intro.MP4", "__C_x.mp4", "plain.mp4", "D_note.txt", ".E_x.mp4"})
        writeFile(workspace + QStringLiteral("/output/") + stem + QLatin1Char('/') + QString::fromLatin1(name));
    EXPECT_EQ(Shortlist::renderedIDs(stem, workspace),
              (QSet<QString>{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("plain")}));
    EXPECT_TRUE(Shortlist::renderedIDs(QStringLiteral(".."), workspace).isEmpty());
}

class ShortlistWatcherTest : public ::testing::Test
{
protected:
    QString file() const { return Shortlist::path(stem, workspace); }
    void writeShortlist(const QByteArray &bytes, int minute)
    {
        writeFile(file(), bytes, QDateTime(QDate(2026, 1, 1), QTime(10, minute), Qt::UTC));
    }
    void addReel(const QString &name)
    {
        writeFile(workspace + QStringLiteral("/output/") + stem + QLatin1Char('/') + name);
    }

    TempHome home;
    QString workspace = home.path(QStringLiteral("ws"));
    int hookCalls = 0;
    ShortlistWatcher::ReplacementsHook hook = [this](const QString &s, const QString &w) {
        EXPECT_EQ(s, stem);
        EXPECT_EQ(w, workspace);
        ++hookCalls;
    };
};

TEST_F(ShortlistWatcherTest, PublishesOnlyChanges)
{
    writeShortlist(R"({"clips":[{"id":"A","title":"One"}]})", 0);
    addReel(QStringLiteral("A_one.mp4"));
    ShortlistWatcher watcher(stem, workspace, hook);
    ASSERT_TRUE(watcher.shortlist());
    EXPECT_EQ(watcher.shortlist()->clips.size(), 1);
    EXPECT_EQ(watcher.rendered(), QSet<QString>{QStringLiteral("A")});
    EXPECT_EQ(hookCalls, 1) << "the first load of a recording with reels";

    int shortlistSignals = 0;
    int renderedSignals = 0;
    QObject::connect(&watcher, &ShortlistWatcher::shortlistChanged, [&] { ++shortlistSignals; });
    QObject::connect(&watcher, &ShortlistWatcher::renderedChanged, [&] { ++renderedSignals; });

    watcher.reload(false);
    writeShortlist(R"({"clips":[{"id":"A","title":"One"}]})", 1); // same content, new date
    watcher.reload(false);
    EXPECT_EQ(shortlistSignals, 0);

    writeShortlist(R"({"clips":[{"id":"A","title":"One"},{"id":"B","title":"Two"}]})", 2);
    watcher.reload(false);
    EXPECT_EQ(shortlistSignals, 1);
    EXPECT_EQ(watcher.shortlist()->clips.size(), 2);

    addReel(QStringLiteral("B_two.mp4"));
    watcher.reload(false);
    EXPECT_EQ(hookCalls, 2);
    EXPECT_EQ(renderedSignals, 1);
    EXPECT_EQ(watcher.rendered(), (QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}));

    QFile::remove(workspace + QStringLiteral("/output/") + stem + QStringLiteral("/A_one.mp4"));
    watcher.reload(false);
    EXPECT_EQ(hookCalls, 2) << "a removed reel replaces nothing";
    EXPECT_EQ(watcher.rendered(), QSet<QString>{QStringLiteral("B")});

    QFile::remove(file());
    watcher.reload(false);
    EXPECT_EQ(watcher.shortlist(), std::nullopt);
    EXPECT_EQ(shortlistSignals, 2);
}

TEST_F(ShortlistWatcherTest, TimerRefreshesAfterStart)
{
    ShortlistWatcher watcher(stem, workspace, hook, nullptr, std::chrono::milliseconds(20));
    EXPECT_EQ(watcher.shortlist(), std::nullopt);
    EXPECT_EQ(hookCalls, 0);
    watcher.start();
    watcher.start();
    writeShortlist(R"({"clips":[]})", 3);
    EXPECT_TRUE(waitFor([&] { return watcher.shortlist().has_value(); }));
}

class TemplateOverridesTest : public ::testing::Test
{
protected:
    QString file() const { return TemplateOverrides::url(stem); }
    TempHome home;
};

TEST_F(TemplateOverridesTest, SetAndRemoveChoices)
{
    TemplateOverrides::set(stem, QStringLiteral("A"), QStringLiteral("boxed"));
    EXPECT_FALSE(QFile::exists(file())) << "no job folder, nothing written";

    QDir().mkpath(Workspace::root() + QStringLiteral("/jobs/") + stem);
    TemplateOverrides::set(stem, QStringLiteral("A"), QStringLiteral("boxed"));
    TemplateOverrides::set(stem, QStringLiteral("B"), QStringLiteral("mono"));
    TemplateOverrides::set(stem, QStringLiteral("A"), std::nullopt);
    TemplateOverrides::set(stem, QStringLiteral("Z"), std::nullopt);
    EXPECT_EQ(readFile(file()), QByteArray(R"({"B":"mono"})"));
}

TEST_F(TemplateOverridesTest, KeepsOtherChoicesOfAFileItCannotFullyRead)
{
    QDir().mkpath(Workspace::root() + QStringLiteral("/jobs/") + stem);
    writeFile(file(), R"({"A":"boxed","B":7,"C":null})");
    TemplateOverrides::set(stem, QStringLiteral("D"), QStringLiteral("pop"));
    EXPECT_EQ(readFile(file()), QByteArray(R"({"A":"boxed","D":"pop"})")) << "only bad entries dropped";

    for (const QByteArray &damaged : {QByteArray("{\"A\":\"boxed\""), QByteArray(R"(["A"])")}) {
        writeFile(file(), damaged);
        TemplateOverrides::set(stem, QStringLiteral("E"), QStringLiteral("pop"));
        EXPECT_EQ(readFile(file()), damaged) << "left alone";
    }
}

TEST_F(TemplateOverridesTest, ColdOpenSwitchesKeepWhatTheyCannotRead)
{
    const QString coldopen = ColdOpenStore::url(stem);
    ColdOpenStore::set(stem, QStringLiteral("A"), false);
    EXPECT_FALSE(QFile::exists(coldopen));

    QDir().mkpath(Workspace::root() + QStringLiteral("/jobs/") + stem);
    writeFile(coldopen, R"({"A":true,"B":1,"C":"x"})");
    ColdOpenStore::set(stem, QStringLiteral("D"), false);
    EXPECT_EQ(ColdOpenOverrides::decode(readFile(coldopen)),
              (ColdOpenOverrides::Map{{QStringLiteral("A"), true}, {QStringLiteral("D"), false}}));
    ColdOpenStore::set(stem, QStringLiteral("A"), std::nullopt);
    EXPECT_EQ(ColdOpenOverrides::decode(readFile(coldopen)), (ColdOpenOverrides::Map{{QStringLiteral("D"), false}}));

    writeFile(coldopen, "true");
    ColdOpenStore::set(stem, QStringLiteral("E"), true);
    EXPECT_EQ(readFile(coldopen), QByteArray("true")) << "left alone";
}

} // namespace
