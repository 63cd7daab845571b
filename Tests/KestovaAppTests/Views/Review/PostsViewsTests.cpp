#include "PostsFixture.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "Views/Brand/ViewImages.h"
#include "Views/Recording/ContentFilterModel.h"
#include "WaitFor.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Row
{
    QString kind;
    QString text; // a heading's title and summary, a card's post id
    bool operator==(const Row &) const = default;
};

QList<Row> rows(const PostsModel &model)
{
    QList<Row> list;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        const QString kind = index.data(PostsModel::KindRole).toString();
        list.append({kind, kind == u"heading" ? index.data(PostsModel::TitleRole).toString() + u" | "_s +
                                                    index.data(PostsModel::SummaryRole).toString()
                                              : index.data(PostsModel::PostIdRole).toString()});
    }
    return list;
}

class PostsViews : public ::testing::Test, protected PostsFixture
{
};

TEST_F(PostsViews, IdeasHeadingsAndCards)
{
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const Row heading{u"heading"_s, u"Why pricing myths stick | Reel + 2 posts"_s};
    EXPECT_EQ(rows(*model), (QList<Row>{heading,
                                        {u"post"_s, u"r1"_s},
                                        {u"post"_s, u"r2"_s},
                                        {u"post"_s, u"s1"_s},
                                        {u"post"_s, u"s2"_s},
                                        {u"post"_s, u"s3"_s},
                                        {u"post"_s, u"s4"_s},
                                        {u"post"_s, u"s5"_s}}));

    const auto pill = [this](const QString &id) { return model->card(id)->pillText(); };
    EXPECT_EQ(pill(u"r1"_s), u"Draft in Buffer"_s);
    EXPECT_EQ(pill(u"r2"_s), u"Proposed"_s);
    EXPECT_EQ(pill(u"s1"_s), u"Approved"_s);
    EXPECT_EQ(pill(u"s2"_s), u"Scheduled"_s);
    EXPECT_EQ(pill(u"s3"_s), u"Rejected"_s);
    EXPECT_TRUE(model->card(u"s4"_s)->spinner());
    EXPECT_EQ(model->card(u"s4"_s)->kindLabel(), u"Image post"_s);
    EXPECT_EQ(model->card(u"r2"_s)->thumbnail().scheme(), u"image"_s);
    EXPECT_EQ(model->card(u"r1"_s)->sourceClip(), u"A"_s);
    EXPECT_EQ(model->card(u"nope"_s), nullptr);

    // The editor's text outlives a reload of the posts.
    PostCardModel *editing = editLongPost();
    QStringList counters;
    for (const QVariant &counter : editing->counters())
        counters.append(counter.toMap().value(u"text"_s).toString());
    EXPECT_EQ(counters, (QStringList{u"LinkedIn 1412/1300"_s, u"X 301/280"_s, u"Threads 1412/500"_s}));
    model->reload();
    EXPECT_EQ(model->card(u"s5"_s), editing);
    EXPECT_TRUE(editing->editing());
    EXPECT_TRUE(editing->hookField().endsWith(u"."_s));

    // A post gone from the file and a new one: only those rows change.
    PostsFile file = PostsFile::decode(readFile(PostsStore::postsPath(stem, ws))).value();
    file.posts.removeAt(4);
    file.posts.append(SocialPost{.id = u"s6"_s, .hook = u"New"_s});
    ASSERT_TRUE(PostsStore::save(file, ws)); // announced: the model reads it again
    EXPECT_EQ(rows(*model).mid(4),
              (QList<Row>{{u"post"_s, u"s2"_s}, {u"post"_s, u"s4"_s}, {u"post"_s, u"s5"_s}, {u"post"_s, u"s6"_s}}));
    EXPECT_EQ(model->card(u"s5"_s), editing);

    // Posts of a clip still proposed are shown under that clip instead.
    model->setPendingClips({u"A"_s});
    EXPECT_EQ(rows(*model).first(), (Row{u"post"_s, u"s1"_s}));
    EXPECT_EQ(model->contentPosts().size(), 7);
}

TEST_F(PostsViews, EachViewOffscreen)
{
    editLongPost();
    {
        QmlView view;
        ViewImages::install(view.engine(), {.workspace = ws});
        QQuickItem *item =
            view.load(u"Kestova"_s, u"PostsByIdea"_s, {{u"model"_s, QVariant::fromValue(model.get())}}, 900);
        ASSERT_TRUE(item);
        view.grab();
        EXPECT_TRUE(view.find(u"card-s5"_s));
        EXPECT_FALSE(view.find(u"audioOnlyNote"_s)->isVisible());
        QQuickItem *picture = view.find(u"card-r2"_s)->findChild<QQuickItem *>(u"picture"_s);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(waitFor([&] { return picture->property("status").toInt() == 1; }));
        EXPECT_EQ(picture->width(), 120);
        view.savePng(u"posts-by-idea"_s);
        view.expectNoWarnings();
    }
    {
        model->setAudioOnly(true);
        QmlView view;
        ViewImages::install(view.engine(), {.workspace = ws});
        view.load(u"Kestova"_s, u"PostsByIdea"_s, {{u"model"_s, QVariant::fromValue(model.get())}}, 900);
        EXPECT_TRUE(view.find(u"audioOnlyNote"_s)->isVisible());
        view.expectNoWarnings();
    }
    {
        QmlView view;
        view.load(u"Kestova"_s, u"IdeaHeading"_s,
                  {{u"title"_s, u"Why pricing myths stick"_s}, {u"reel"_s, true}, {u"posts"_s, 2}}, 600);
        EXPECT_EQ(view.find(u"summary"_s)->property("text").toString(), u"Reel + 2 posts"_s);
        view.savePng(u"idea-heading"_s);
        view.expectNoWarnings();
    }
    {
        ContentFilterModel filter;
        filter.setCounts({{ContentIdeas::Filter::All, 9}, {ContentIdeas::Filter::Reels, 2}});
        filter.setReadyLine(u"2 reels, 4 posts ready"_s);
        filter.setFilter(ContentIdeas::Filter::Posts);
        QmlView view;
        view.load(u"Kestova"_s, u"ContentFilterBar"_s, {{u"model"_s, QVariant::fromValue(&filter)}}, 700);
        EXPECT_EQ(view.find(u"chip-posts"_s)->property("checked"), true);
        EXPECT_EQ(view.find(u"chip-all"_s)->property("checked"), false);
        view.savePng(u"content-filter-bar"_s);
        view.expectNoWarnings();
    }
    {
        QmlView view;
        ViewImages::install(view.engine(), {.workspace = ws});
        view.load(u"Kestova"_s, u"PostCard"_s, {{u"card"_s, QVariant::fromValue(model->card(u"s2"_s))}}, 760);
        EXPECT_FALSE(view.find(u"edit"_s)->isEnabled());
        EXPECT_EQ(view.find(u"statusText"_s)->property("text").toString(), u"Scheduled"_s);
        view.savePng(u"post-card-scheduled"_s);
        view.expectNoWarnings();
    }
}

} // namespace
