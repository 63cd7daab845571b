#include "Views/Review/ProposedReelsModel.h"

#include "QtPrinters.h"
#include "ReelViewFixtures.h"
#include "Rendering/RenderQueueRunner.h"
#include "TempHome.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ReelViewFixtures;

namespace {

const QString stem = u"2026-12-01_1000"_s;

const QByteArray fiveClips = R"({"recording":"x","createdAt":"2026-12-01T10:00:00Z","clips":[
  {"id":"a","title":"Alpha","recommended":true,"start":83,"end":118,"template":"editorial",
   "hookLine":"Why now?","spec":{"hook":[84,86]}},
  {"id":"B","title":"Beta","recommended":false},
  {"id":"C","title":"Gamma","recommended":true,"tier":"long","length":47.6},
  {"id":"D","title":"Delta"},
  {"id":"E","title":"Epsilon","recommended":true}],"notes":"Two clips were too short."})";

class ProposedReelsModelTest : public testing::Test
{
protected:
    ProposedReelsModelTest()
    {
        QDir().mkpath(Workspace::root() + u"/jobs/"_s + stem);
        writeFile(Workspace::root() + u"/editing.json"_s, R"({"pool":["boxed","editorial"],"coldOpen":true})");
    }

    std::unique_ptr<ProposedReelsModel> make()
    {
        auto model = std::make_unique<ProposedReelsModel>(stem, queue, DismissedMoments(defaults), sourceBundle());
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, model.get());
        return model;
    }
    QStringList ids(const ProposedReelsModel &m) const
    {
        QStringList list;
        for (int row = 0; row < m.rowCount(); ++row)
            list.append(m.data(m.index(row), ProposedReelsModel::ClipIdRole).toString());
        return list;
    }
    QVariant at(const ProposedReelsModel &m, const QString &id, int role) const
    {
        return m.data(m.index(int(ids(m).indexOf(id))), role);
    }

    TempHome home;
    UserDefaults defaults{home.path(u"defaults.ini"_s)};
    RenderQueueRunner queue{home.path(u"renderqueue.json"_s), Workspace::root(),
                            [](const RenderQueueState::Job &, const QString &) { return std::nullopt; }};
};

TEST_F(ProposedReelsModelTest, SeedsTheRecommendedAndRendersInShortlistOrder)
{
    auto model = make();
    model->setShortlist(writeShortlist(stem, fiveClips));
    model->shown();
    EXPECT_EQ(model->selected(), (QSet<QString>{u"a"_s, u"C"_s, u"E"_s}));
    EXPECT_EQ(model->renderLabel(), u"Render selected (3)"_s);
    EXPECT_EQ(model->subtitle(), u"5 moments still to render · tick the ones you want"_s);
    EXPECT_EQ(model->selectLabel(), u"Select all"_s);
    EXPECT_EQ(model->notes(), u"Two clips were too short."_s);

    model->setChecked(int(ids(*model).indexOf(u"D"_s)), true);
    model->setChecked(int(ids(*model).indexOf(u"B"_s)), true);
    QSignalSpy render(model.get(), &ProposedReelsModel::render);
    model->renderSelected();
    ASSERT_EQ(render.size(), 1);
    EXPECT_EQ(render.at(0).at(0).toStringList(), (QStringList{u"a"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
    EXPECT_EQ(model->selectLabel(), u"Select none"_s);

    // Rendering ids leave the count; the card of a queued clip loses its trash.
    queue.enqueue(stem, {u"a"_s}, RenderSpec::Kind::Render);
    model->setRendering(queue.state().pendingIDs(stem));
    EXPECT_EQ(model->renderLabel(), u"Render selected (4)"_s);
    EXPECT_EQ(model->selectLabel(), u"Select all"_s) << "a queued clip never counts as chosen";
    EXPECT_EQ(at(*model, u"a"_s, ProposedReelsModel::StateRole), u"queued"_s);
    EXPECT_FALSE(at(*model, u"a"_s, ProposedReelsModel::RemovableRole).toBool());
    EXPECT_EQ(model->statusText(), u"Rendering A one at a time…"_s);

    // The reel A_….mp4 belongs to clip "a": it leaves the list and the ticks.
    model->setRendered({u"A"_s});
    model->setRendering({});
    EXPECT_EQ(ids(*model), (QStringList{u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
    EXPECT_FALSE(model->selected().contains(u"a"_s));
}

TEST_F(ProposedReelsModelTest, BusyDisablesSelectingAndRendering)
{
    auto model = make();
    model->setShortlist(writeShortlist(stem, fiveClips));
    model->shown();
    model->setBusy(true);
    EXPECT_FALSE(model->renderEnabled());
    EXPECT_EQ(model->renderTooltip(), u"Wait for the current run to finish."_s);
    QSignalSpy render(model.get(), &ProposedReelsModel::render);
    model->renderSelected();
    model->selectAllOrNone();
    EXPECT_TRUE(render.isEmpty());
    EXPECT_EQ(model->selected().size(), 3);
    EXPECT_EQ(model->rowCount(), 5) << "the cards still show";
}

TEST_F(ProposedReelsModelTest, RemovedMomentsStayHiddenPerShortlist)
{
    {
        auto model = make();
        model->setShortlist(writeShortlist(stem, fiveClips));
        model->shown();
        model->remove(int(ids(*model).indexOf(u"C"_s)));
        EXPECT_FALSE(ids(*model).contains(u"C"_s));
        EXPECT_FALSE(model->selected().contains(u"C"_s));
    }
    EXPECT_EQ(defaults.stringListValue(u"dismissedMoments.2026-12-01_1000.2026-12-01T10:00:00Z"_s),
              QStringList{u"C"_s});
    {
        auto model = make();
        model->setShortlist(writeShortlist(stem, fiveClips));
        model->shown();
        EXPECT_FALSE(ids(*model).contains(u"C"_s)) << "a new model reads the removal again";
        // A new search of the same call: another createdAt, nothing removed.
        QByteArray again = fiveClips;
        again.replace("2026-12-01T10:00:00Z", "2026-12-02T08:00:00Z");
        model->setShortlist(writeShortlist(stem, again));
        EXPECT_TRUE(ids(*model).contains(u"C"_s));
    }
    {
        auto model = make();
        QByteArray undated = fiveClips;
        undated.replace(R"("createdAt":"2026-12-01T10:00:00Z",)", "");
        model->setShortlist(writeShortlist(stem, undated));
        model->shown();
        model->remove(0);
    }
    EXPECT_EQ(defaults.stringListValue(u"dismissedMoments.2026-12-01_1000."_s), QStringList{u"a"_s});
}

TEST_F(ProposedReelsModelTest, FailedJobsRetryAndClear)
{
    auto model = make();
    model->setShortlist(writeShortlist(stem, fiveClips));
    model->shown();
    RenderQueueState state = queue.state();
    state.jobs.append({.stem = stem,
                       .id = u"B"_s,
                       .status = RenderQueueState::Status::Failed,
                       .reason = u"ffmpeg exited 1"_s,
                       .addedAt = QDateTime::currentDateTimeUtc()});
    queue.setState(state);
    const int b = int(ids(*model).indexOf(u"B"_s));
    EXPECT_EQ(model->data(model->index(b), ProposedReelsModel::StateRole), u"failed"_s);
    EXPECT_EQ(model->data(model->index(b), ProposedReelsModel::FailureRole), u"Render failed: ffmpeg exited 1"_s);
    EXPECT_TRUE(model->data(model->index(b), ProposedReelsModel::CheckableRole).toBool());
    EXPECT_FALSE(model->data(model->index(b), ProposedReelsModel::RemovableRole).toBool());
    model->setChecked(b, true);
    EXPECT_FALSE(model->data(model->index(b), ProposedReelsModel::GoldBorderRole).toBool());

    QSignalSpy render(model.get(), &ProposedReelsModel::render);
    model->retry(b);
    ASSERT_EQ(render.size(), 1);
    EXPECT_EQ(render.at(0).at(0).toStringList(), QStringList{u"B"_s});
    model->clearFailure(b);
    EXPECT_EQ(model->data(model->index(b), ProposedReelsModel::StateRole), u"proposed"_s);
    EXPECT_TRUE(queue.state().jobs.isEmpty());
}

// The template chip and the cold-open switch write the job folder's files
// and show what they hold after.
TEST_F(ProposedReelsModelTest, TemplateAndColdOpenChoices)
{
    auto model = make();
    model->setShortlist(writeShortlist(stem, fiveClips));
    model->shown();
    const int a = int(ids(*model).indexOf(u"a"_s));
    EXPECT_EQ(model->data(model->index(a), ProposedReelsModel::CurrentTemplateRole), u"editorial"_s);
    EXPECT_TRUE(model->data(model->index(a), ProposedReelsModel::TemplateEnabledRole).toBool());
    EXPECT_FALSE(model->data(model->index(a), ProposedReelsModel::HasOverrideRole).toBool());

    model->chooseTemplate(a, u"boxed"_s);
    EXPECT_EQ(QJsonDocument::fromJson(readFile(jobPath(stem, u"templates.json"_s))).object(),
              (QJsonObject{{u"a"_s, u"boxed"_s}}))
        << "stored under the id as the shortlist spells it";
    EXPECT_EQ(model->data(model->index(a), ProposedReelsModel::CurrentTemplateRole), u"boxed"_s);
    EXPECT_TRUE(model->data(model->index(a), ProposedReelsModel::HasOverrideRole).toBool());
    model->useSuggestedTemplate(a);
    EXPECT_EQ(model->data(model->index(a), ProposedReelsModel::CurrentTemplateRole), u"editorial"_s);

    // An entry the reel card stored under the file's spelling counts too.
    writeFile(jobPath(stem, u"templates.json"_s), R"({"A":"boxed"})");
    model->shown();
    EXPECT_EQ(model->data(model->index(a), ProposedReelsModel::CurrentTemplateRole), u"boxed"_s);

    EXPECT_TRUE(model->data(model->index(a), ProposedReelsModel::ColdOpenShownRole).toBool());
    EXPECT_TRUE(model->data(model->index(a), ProposedReelsModel::ColdOpenOnRole).toBool());
    model->setColdOpen(a, false);
    EXPECT_EQ(QJsonDocument::fromJson(readFile(jobPath(stem, u"coldopen.json"_s))).object(),
              (QJsonObject{{u"a"_s, false}}));
    EXPECT_FALSE(model->data(model->index(a), ProposedReelsModel::ColdOpenOnRole).toBool());
    model->setColdOpen(a, true);
    EXPECT_EQ(QJsonDocument::fromJson(readFile(jobPath(stem, u"coldopen.json"_s))).object(), QJsonObject{});
    const int b = int(ids(*model).indexOf(u"B"_s));
    EXPECT_FALSE(model->data(model->index(b), ProposedReelsModel::ColdOpenShownRole).toBool()) << "no hook";
}

TEST_F(ProposedReelsModelTest, PreviewFollowsTheSharedPlayer)
{
    auto model = make();
    model->setShortlist(writeShortlist(stem, fiveClips));
    model->shown();
    QSignalSpy play(model.get(), &ProposedReelsModel::previewRequested);
    QSignalSpy stop(model.get(), &ProposedReelsModel::stopRequested);
    model->togglePreview(0);
    ASSERT_EQ(play.size(), 1);
    EXPECT_EQ(play.at(0).at(0).toDouble(), 83);
    EXPECT_EQ(play.at(0).at(1).toDouble(), 118);
    model->setPlayerStopAt(118);
    EXPECT_TRUE(model->data(model->index(0), ProposedReelsModel::PreviewingRole).toBool());
    model->togglePreview(0);
    EXPECT_EQ(stop.size(), 1);
    model->setPlayerStopAt(std::nullopt);
    EXPECT_FALSE(model->data(model->index(0), ProposedReelsModel::PreviewingRole).toBool());
    EXPECT_FALSE(model->data(model->index(1), ProposedReelsModel::CanPreviewRole).toBool());
}

TEST_F(ProposedReelsModelTest, CaptionMarkupEscapesTheCaption)
{
    auto model = make();
    model->setShortlist(writeShortlist(stem, R"({"clips":[{"id":"a","title":"t","caption":"<b>1 & 2</b>\nnext"}]})"));
    model->shown();
    EXPECT_EQ(model->data(model->index(0), ProposedReelsModel::CaptionMarkupRole),
              u"<b>Caption</b> &lt;b&gt;1 &amp; 2&lt;/b&gt;<br>next"_s);
}

TEST_F(ProposedReelsModelTest, EmptyShortlistAndAllRendered)
{
    auto model = make();
    model->setShortlist(writeShortlist(stem, R"({"clips":[]})"));
    model->shown();
    EXPECT_EQ(model->eyebrow(), u"No reels in this call"_s);
    EXPECT_FALSE(model->selectVisible());
    EXPECT_FALSE(model->renderVisible());
    EXPECT_EQ(model->statusKind(), u"none"_s);

    model->setShortlist(writeShortlist(stem, fiveClips));
    model->setRendered({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s});
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->statusText(), u"Everything proposed has been rendered."_s);
    EXPECT_EQ(model->subtitle(), u"0 moments still to render · tick the ones you want"_s);
}

} // namespace
