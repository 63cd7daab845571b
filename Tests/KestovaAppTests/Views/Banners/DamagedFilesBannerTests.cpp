#include "Views/Banners/DamagedFilesBannerModel.h"

#include "DamagedFile.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/PostsStore.h"
#include "Ledger/ReviewStore.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "Rendering/TemplateLibrary.h"
#include "TestFiles.h"
#include "UserDefaults.h"
#include "WaitFor.h"

#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString stem = u"2025-03-14_0930"_s;

class DamagedFilesBannerTest : public testing::Test
{
protected:
    QString state() const { return m_state.path(); }
    QString workspace() const { return m_workspace.path(); }
    QString postsFile() const { return PostsStore::postsPath(stem, workspace()); }
    void reload()
    {
        store.reload();
        ASSERT_TRUE(waitFor([&] { return !store.working(); }));
    }
    QStringList sentences() const
    {
        QStringList texts;
        for (const DamagedFilesBannerModel::File &file : banner.entries())
            texts.append(file.sentence);
        return texts;
    }

    QTemporaryDir m_state;
    QTemporaryDir m_workspace;
    // As the program makes it, naming the custom looks that don't read.
    ReviewStore store{m_state.path(), m_workspace.path(), {}, nullptr, &TemplateLibrary::unreadableLooks};
    DamagedFilesBannerModel banner{&store, m_workspace.path()};
};

TEST_F(DamagedFilesBannerTest, NamesEachFileThatCantBeReadUntilItReadsAgain)
{
    reload();
    EXPECT_FALSE(banner.shown());

    writeFile(LedgerFile::path(state()), "{\"reels\": ");
    writeFile(state() + u"/autoschedule.json"_s, "paused");
    reload();
    ASSERT_TRUE(banner.shown());
    EXPECT_EQ(sentences(), (QStringList{u"reels.json can't be read; fix or remove it."_s,
                                        u"autoschedule.json can't be read; fix or remove it."_s}));
    const DamagedFilesBannerModel::File ledger = banner.entries().constFirst();
    EXPECT_EQ(ledger.path, LedgerFile::path(state()));
    EXPECT_EQ(ledger.heldBack, DamagedFilesBannerModel::heldBack(u"reels.json"_s));
    EXPECT_FALSE(ledger.heldBack.isEmpty());
    EXPECT_EQ(banner.title(), u"2 files can't be read"_s);

    // A recording's posts file, as any reader meets it; mended by hand, its
    // row goes at a later look.
    writeFile(postsFile(), "{\"posts\": [");
    EXPECT_EQ(PostsStore::read(stem, workspace()).state, PostsStore::Read::State::unreadable);
    ASSERT_EQ(banner.entries().size(), 3);
    EXPECT_EQ(banner.entries().last().sentence, u"jobs/2025-03-14_0930/posts.json can't be read; fix or remove it."_s);
    EXPECT_EQ(banner.entries().last().path, postsFile());
    writeFile(postsFile(), R"({"version": 2, "stem": "2025-03-14_0930", "posts": []})");
    EXPECT_TRUE(
        waitFor([&] { return banner.entries().size() == 2; }, DamagedFilesBannerModel::recheckMilliseconds * 6));

    QFile::remove(LedgerFile::path(state()));
    QFile::remove(state() + u"/autoschedule.json"_s);
    reload();
    EXPECT_FALSE(banner.shown());
}

// Preferences that couldn't be read at start come first, for the session.
TEST_F(DamagedFilesBannerTest, NamesThePreferencesThatCouldntBeReadFirst)
{
    const QString preferences = state() + u"/config/app/defaults.ini"_s;
    const DamagedFilesBannerModel session{&store, workspace(), preferences};
    writeFile(LedgerFile::path(state()), "{\"reels\": ");
    reload();
    const QList<DamagedFilesBannerModel::File> files = session.entries();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.first().sentence, u"defaults.ini can't be read; fix or remove it."_s);
    EXPECT_EQ(files.first().path, preferences);
    EXPECT_EQ(files.first().heldBack, DamagedFilesBannerModel::heldBack(u"defaults.ini"_s));
    // Automatic work the user may have turned off doesn't run meanwhile.
    EXPECT_TRUE(files.first().heldBack.contains(
        u"Until it reads, calls aren't transcribed or made into content automatically"_s))
        << files.first().heldBack.toStdString();
    EXPECT_EQ(files.last().sentence, u"reels.json can't be read; fix or remove it."_s);
}

// Preferences mended while the program runs take changes again: their row
// goes at a later look, with its word that no change can be kept. Before,
// it stayed for the session while changes were saved.
TEST_F(DamagedFilesBannerTest, ThePreferencesRowGoesOnceTheyReadAgain)
{
    const QString preferences = state() + u"/config/app/defaults.ini"_s;
    writeFile(preferences, "[General]\n\xff\xfe\n");
    const DamagedFilesBannerModel session{&store, workspace(), preferences};
    reload();
    ASSERT_TRUE(session.shown());
    ASSERT_TRUE(UserDefaults(preferences).setValue(u"autoTranscribe"_s, false));

    writeFile(preferences, "[General]\nautoTranscribe=true\n");
    EXPECT_TRUE(waitFor([&] { return !session.shown(); }, 60000));
    EXPECT_FALSE(UserDefaults(preferences).setValue(u"autoTranscribe"_s, false));
    EXPECT_TRUE(readFile(preferences).contains("autoTranscribe=false"));
}

TEST_F(DamagedFilesBannerTest, OffscreenCard)
{
    writeFile(LedgerFile::path(state()), "{\"reels\": ");
    writeFile(state() + u"/channels.json"_s, "{}");
    reload();
    QmlView view;
    QQuickItem *card =
        view.load(u"Kestova"_s, u"DamagedFilesBanner"_s, {{u"banner"_s, QVariant::fromValue(&banner)}}, 760);
    ASSERT_TRUE(card);
    EXPECT_EQ(view.find(u"title"_s)->property("text").toString(), u"2 files can't be read"_s);
    for (int row = 0; row < 2; ++row) {
        QQuickItem *file = view.find(u"file"_s + QString::number(row));
        ASSERT_TRUE(file) << row;
        const auto text = [&](const QString &name) {
            const QList<QQuickItem *> found = file->findChildren<QQuickItem *>(name);
            return found.isEmpty() ? QString() : found.constFirst()->property("text").toString();
        };
        const DamagedFilesBannerModel::File expected = banner.entries().at(row);
        EXPECT_EQ(text(u"sentence"_s), expected.sentence);
        EXPECT_EQ(text(u"heldBack"_s), expected.heldBack);
        EXPECT_EQ(text(u"path"_s), expected.path);
        EXPECT_EQ(text(u"showFile"_s), u"Show file"_s);
    }
    EXPECT_EQ(view.find(u"symbol"_s)->property("status").toInt(), 1) << "the symbol loads (Image.Ready)";
    view.grab();
    EXPECT_GE(card->height(),
              view.find(u"file1"_s)->mapToItem(card, QPointF(0, 0)).y() + view.find(u"file1"_s)->height())
        << "the card holds both rows";
    view.savePng(u"damaged-files-banner"_s);
    view.expectNoWarnings();
}

TEST_F(DamagedFilesBannerTest, NamesACustomLookThatCantBeRead)
{
    writeFile(workspace() + u"/templates/custom-4.json"_s, "{\"name\": \"Bo");
    writeFile(workspace() + u"/templates/custom-5.json"_s, "{\"name\": \"Fine\"}");
    reload();
    ASSERT_EQ(banner.entries().size(), 1);
    const DamagedFilesBannerModel::File look = banner.entries().constFirst();
    EXPECT_EQ(look.sentence, u"templates/custom-4.json can't be read; fix or remove it."_s);
    EXPECT_EQ(look.path, workspace() + u"/templates/custom-4.json"_s);
    EXPECT_EQ(look.heldBack, DamagedFilesBannerModel::heldBack(u"custom-4.json"_s));
    EXPECT_FALSE(look.heldBack.isEmpty());

    writeFile(workspace() + u"/templates/custom-4.json"_s, "{\"name\": \"Bold\"}");
    reload();
    EXPECT_FALSE(banner.shown());
}

} // namespace
