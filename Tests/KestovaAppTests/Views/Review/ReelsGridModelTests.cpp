#include "Views/Review/ReelsGridModel.h"

#include "Ledger/LedgerFile.h"
#include "Ledger/ReviewStore.h"
#include "Library/MediaFixtures.h"
#include "QtPrinters.h"
#include "ReelViewFixtures.h"
#include "State/AppState.h"
#include "TempHome.h"
#include "Views/Brand/ReelPosterProvider.h"
#include "Views/Review/ReelCardRules.h"
#include "WaitFor.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ReelViewFixtures;

namespace {

const QString stem = u"2026-12-01_1000"_s;

class ReelsGridModelTest : public testing::Test
{
protected:
    QString reel(const QString &name) const { return Workspace::root() + u"/output/"_s + stem + u'/' + name; }
    QString key(const QString &name) const { return stem + u'/' + name; }
    std::unique_ptr<ReelsGridModel> make()
    {
        auto model = std::make_unique<ReelsGridModel>(stem, review, home.path(u"thumbs"_s), sourceBundle(),
                                                      [this] { return clock; });
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, model.get());
        model->setRerender([this](const QStringList &ids) {
            asked.append(ids);
            return ids;
        });
        return model;
    }
    void change(const std::function<void(ReelLedger &)> &body)
    {
        ASSERT_EQ(LedgerFile::mutate(state, body).outcome.kind, LedgerFile::Outcome::Kind::written);
        review.reload();
        settle();
    }
    // The store reads and writes on its worker: until what was asked is back.
    void settle()
    {
        ASSERT_TRUE(waitFor([&] { return !review.working(); }));
    }
    QStringList column(const ReelsGridModel &m, int role) const
    {
        QStringList values;
        for (int row = 0; row < m.rowCount(); ++row)
            values.append(m.data(m.index(row), role).toString());
        return values;
    }

    TempHome home;
    const QString state = home.path(u"state"_s);
    QDateTime clock{QDate(2026, 12, 12), QTime(20, 0), Qt::UTC};
    ReviewStore review{(QDir().mkpath(home.path(u"state"_s)), home.path(u"state"_s)), Workspace::root(),
                       [this] { return clock; }};
    QList<QStringList> asked;
};

TEST_F(ReelsGridModelTest, OrderCountsAndBadges)
{
    auto model = make();
    change([&](ReelLedger &l) {
        l.reject(key(u"A_a.mp4"_s), clock);
        l.approve(key(u"C_c.mp4"_s), clock);
        l.reels[key(u"B_b.mp4"_s)].note = u"Replaces 07 which is already scheduled"_s;
    });
    model->setReels({reel(u"A_a.mp4"_s), reel(u"B_b.mp4"_s), reel(u"C_c.mp4"_s), reel(u"D_d.mp4"_s)});
    EXPECT_EQ(column(*model, ReelsGridModel::PathRole),
              (QStringList{reel(u"B_b.mp4"_s), reel(u"C_c.mp4"_s), reel(u"D_d.mp4"_s), reel(u"A_a.mp4"_s)}));
    EXPECT_EQ(model->countsLine(), u"4 rendered · 2 to review · 0 scheduled or posted"_s);
    EXPECT_TRUE(model->fadeVisible());
    EXPECT_EQ(column(*model, ReelsGridModel::BadgeTextRole),
              (QStringList{u"Pending review"_s, u"Approved"_s, u"Pending review"_s, u"Rejected"_s}));
    EXPECT_EQ(column(*model, ReelsGridModel::DetailKindRole), (QStringList{u"note"_s, {}, {}, {}}));
    EXPECT_EQ(column(*model, ReelsGridModel::LengthRole).first(), u"…"_s) << "until the probe answers";

    // Rejecting moves the reel to the end at once; undo brings it back.
    model->reject(0);
    settle();
    EXPECT_EQ(column(*model, ReelsGridModel::PathRole).last(), reel(u"B_b.mp4"_s));
    EXPECT_TRUE(model->data(model->index(3), ReelsGridModel::RejectedRole).toBool());
    model->undo(3);
    settle();
    EXPECT_EQ(LedgerFile::load(state).entry(key(u"B_b.mp4"_s)).review, ReviewState::pending);

    model->setReels({reel(u"A_a.mp4"_s)});
    EXPECT_FALSE(model->fadeVisible());
}

// A reels.json that can't be read is no empty ledger: the cards claim no
// review state and offer nothing decided on one.
TEST_F(ReelsGridModelTest, AnUnreadableLedgerOffersNoReview)
{
    auto model = make();
    change([&](ReelLedger &l) { l.approve(key(u"A_a.mp4"_s), clock); });
    model->setReels({reel(u"A_a.mp4"_s), reel(u"B_b.mp4"_s)});
    const QByteArray damaged = R"({"reels": {"2026-12-01_1000/A_a.mp4": {"review": "approved", )";
    writeFile(LedgerFile::path(state), damaged);
    review.reload();
    settle();

    const QString sentence = u"reels.json can't be read; fix or remove it."_s;
    EXPECT_EQ(model->countsLine(), u"2 rendered · review state unknown"_s);
    EXPECT_EQ(column(*model, ReelsGridModel::BadgeTextRole),
              (QStringList{ReelCardRules::unknownBadge, ReelCardRules::unknownBadge}));
    EXPECT_EQ(column(*model, ReelsGridModel::DetailKindRole), (QStringList{u"error"_s, u"error"_s}));
    EXPECT_EQ(column(*model, ReelsGridModel::DetailTextRole), (QStringList{sentence, sentence}));
    EXPECT_EQ(column(*model, ReelsGridModel::RerenderHelpRole), (QStringList{sentence, sentence}));
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = model->index(row);
        EXPECT_TRUE(model->data(index, ReelsGridModel::ReviewButtonsRole).toList().isEmpty());
        for (const int role :
             {ReelsGridModel::CanApproveRole, ReelsGridModel::CanRejectRole, ReelsGridModel::RerenderEnabledRole})
            EXPECT_FALSE(model->data(index, role).toBool()) << row << ' ' << role;
    }

    for (const char *action : {"approve", "reject", "undo", "retry"})
        model->review(1, QString::fromLatin1(action));
    model->schedule(1);
    model->rerender(0);
    settle();
    EXPECT_EQ(readFile(LedgerFile::path(state)), damaged);
    EXPECT_EQ(review.message(), std::nullopt) << "nothing was tried, so nothing was refused";
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ReelsGridModelTest, RerenderEnablingAndMessage)
{
    auto model = make();
    change([&](ReelLedger &l) {
        l.approve(key(u"A_a.mp4"_s), clock);
        l.reels[key(u"A_a.mp4"_s)].posts.insert(u"c1"_s, ChannelPost{.postId = u"p"_s, .dueAt = clock});
    });
    model->setReels({reel(u"A_a.mp4"_s), reel(u"B_b.mp4"_s)});
    EXPECT_FALSE(model->data(model->index(0), ReelsGridModel::RerenderEnabledRole).toBool());
    EXPECT_EQ(model->data(model->index(0), ReelsGridModel::RerenderHelpRole), ReelCardRules::liveRerenderHelp);
    EXPECT_TRUE(model->data(model->index(1), ReelsGridModel::RerenderEnabledRole).toBool());
    model->setBusy(true);
    EXPECT_EQ(model->data(model->index(1), ReelsGridModel::RerenderHelpRole), u"Wait for the current run to finish."_s);
    model->rerender(1);
    EXPECT_TRUE(asked.isEmpty());
    model->setBusy(false);

    model->rerenderAs(1, u"editorial"_s);
    settle();
    EXPECT_EQ(asked, QList<QStringList>{{u"B"_s}});
    EXPECT_EQ(model->data(model->index(1), ReelsGridModel::RerenderNoteRole), u"Re-rendering…"_s);

    // Undo of a reel in Buffer leaves the store's sentence; OK clears it.
    QSignalSpy changed(model.get(), &ReelsGridModel::changed);
    model->undo(0);
    settle();
    EXPECT_EQ(model->message(), ReviewStore::undoScheduledMessage);
    EXPECT_FALSE(changed.isEmpty());
    model->clearMessage();
    EXPECT_EQ(model->message(), QString());
}

TEST_F(ReelsGridModelTest, CaptionCopyTiming)
{
    writeFile(reel(u"A_a.txt"_s), "\n\nFirst line\n");
    writeFile(reel(u"B_b.txt"_s), " \n\t\n");
    writeFile(reel(u"A_a.mp4"_s), "not a video");
    writeFile(reel(u"B_b.mp4"_s), "not a video");
    auto model = make();
    model->setReels({reel(u"A_a.mp4"_s), reel(u"B_b.mp4"_s)});
    ASSERT_TRUE(waitFor([&] { return model->data(model->index(0), ReelsGridModel::HasCaptionRole).toBool(); }));
    EXPECT_FALSE(model->data(model->index(1), ReelsGridModel::HasCaptionRole).toBool()) << "a blank caption";
    EXPECT_EQ(model->data(model->index(0), ReelsGridModel::PosterRole), QString()) << "no frame from a broken file";
    EXPECT_EQ(model->data(model->index(0), ReelsGridModel::LengthRole), u"…"_s);

    const QDateTime start = clock;
    model->copyCaption(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"\n\nFirst line\n"_s) << "copied as written";
    EXPECT_TRUE(model->data(model->index(0), ReelsGridModel::CopiedRole).toBool());
    clock = start.addMSecs(1000);
    model->copyCaption(0);
    clock = start.addMSecs(1400);
    EXPECT_TRUE(model->data(model->index(0), ReelsGridModel::CopiedRole).toBool());
    clock = start.addMSecs(1500);
    EXPECT_FALSE(model->data(model->index(0), ReelsGridModel::CopiedRole).toBool())
        << "the first copy's reset is not pushed back by the second";
    clock = start.addMSecs(2600);
    EXPECT_FALSE(model->data(model->index(0), ReelsGridModel::CopiedRole).toBool());
}

TEST_F(ReelsGridModelTest, PosterAndLengthOffTheMainThread)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(reel(u"A_a.mp4"_s)).path()));
    ASSERT_TRUE(MediaFixtures::video(reel(u"A_a.mp4"_s), 180, 320, 3));
    auto model = make();
    model->setReels({reel(u"A_a.mp4"_s)});
    ASSERT_TRUE(
        waitFor([&] { return !model->data(model->index(0), ReelsGridModel::PosterRole).toString().isEmpty(); }));
    EXPECT_EQ(model->data(model->index(0), ReelsGridModel::LengthRole), u"0:03"_s);
    const QString url = model->data(model->index(0), ReelsGridModel::PosterRole).toString();
    EXPECT_TRUE(url.startsWith(u"image://reelposter/"_s));
    EXPECT_TRUE(url.endsWith(u"&grey=0"_s));

    ReelPosterProvider provider(home.path(u"thumbs"_s));
    QSize size;
    const QImage image = provider.requestImage(url.mid(int(qstrlen("image://reelposter/"))), &size, QSize(90, 160));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(size, QSize(90, 160));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corner";
    EXPECT_EQ(qAlpha(image.pixel(45, 80)), 255);

    model->reject(0);
    settle();
    const QString grey = model->data(model->index(0), ReelsGridModel::PosterRole).toString();
    EXPECT_TRUE(grey.endsWith(u"&grey=1"_s));
    const QImage greyed = provider.requestImage(grey.mid(int(qstrlen("image://reelposter/"))), &size, QSize(90, 160));
    const QRgb pixel = greyed.pixel(45, 80);
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qGreen(pixel), qBlue(pixel));

    // Only JPEG files inside the posters' folder are read.
    writeFile(home.path(u"elsewhere.jpg"_s), readFile(home.path(u"thumbs/reels/"_s + stem + u"/A_a.jpg"_s)));
    EXPECT_TRUE(provider
                    .requestImage(QString::fromLatin1(QUrl::toPercentEncoding(home.path(u"thumbs/../elsewhere.jpg"_s))),
                                  &size, QSize(90, 160))
                    .isNull());
}

} // namespace
