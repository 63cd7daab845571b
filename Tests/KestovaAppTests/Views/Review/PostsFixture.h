#pragma once

#include "Ledger/AutoPostImages.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/PostsStore.h"
#include "Ledger/ReviewStore.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Views/Review/PostActions.h"
#include "Views/Review/PostsModel.h"
#include "WaitFor.h"

#include "PostKey.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <memory>

// A recording as a user meets it after a search: a reel idea with two
// linked posts and five posts standing alone, in every state a card shows
// (proposed, approved, Draft in Buffer, scheduled, rejected, a real picture,
// a picture on its way, a long post in the editor), with the services of
// the posts section over them. Header-only, like every fixture here.
class PostsFixture
{
public:
    static inline const QString stem = QStringLiteral("2026-02-03_1015");

    PostsFixture()
    {
        using namespace Qt::StringLiterals;
        QDir().mkpath(state);
        writeFile(state + QStringLiteral("/channels.json"),
                  R"([{"id": "li", "service": "linkedin", "name": "LinkedIn"},
                      {"id": "x", "service": "twitter", "name": "X"},
                      {"id": "ig", "service": "instagram", "name": "Instagram"}])");
        const QString longBody = QStringLiteral(
            "Most founders price by looking at a competitor and shaving ten percent off. It feels safe. It is the "
            "most expensive habit in early-stage business. ");
        QString body;
        while (body.size() < 1380)
            body += longBody;
        body = body.left(1379) + u'.';
        QJsonArray posts{
            post(u"r1"_s, u"story"_s, u"The day we doubled our price"_s, u"Nobody left. Three customers said thanks."_s,
                 u"approved"_s,
                 QJsonObject{{QStringLiteral("sourceClipId"), QStringLiteral("A")},
                             {QStringLiteral("cta"), QStringLiteral("Try it on one plan this week.")}}),
            post(u"r2"_s, u"opinion"_s, u"Cheap is a position, not a strategy"_s,
                 u"If you are cheapest you are replaceable."_s, u"proposed"_s,
                 QJsonObject{{QStringLiteral("sourceClipId"), QStringLiteral("A")},
                             {QStringLiteral("imageTemplate"), QStringLiteral("quote")},
                             {QStringLiteral("image"), QStringLiteral("r2-quote.png")}}),
            post(u"s1"_s, u"list"_s, u"Three questions before you set a price"_s,
                 u"Who pays? What do they replace? What does waiting cost them?"_s, u"approved"_s),
            post(u"s2"_s, u"how_to"_s, u"How to test a price in a week"_s,
                 u"Pick one segment. Change one number. Watch."_s, u"approved"_s),
            post(u"s3"_s, u"myth_vs_fact"_s, u"Myth: customers always want the cheapest"_s,
                 u"They want the least risk."_s, u"rejected"_s),
            post(u"s4"_s, u"opinion"_s, u"Your price is a promise"_s, u"Say what you will deliver, then deliver it."_s,
                 u"proposed"_s, QJsonObject{{QStringLiteral("imageTemplate"), QStringLiteral("li_card")}}),
            post(u"s5"_s, u"story"_s, u"What a pricing page taught me"_s, body, u"proposed"_s,
                 QJsonObject{{QStringLiteral("xVariant"), QString(301, u'x')}}),
        };
        writeFile(PostsStore::postsPath(stem, ws), QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                                                             {QStringLiteral("stem"), stem},
                                                                             {QStringLiteral("posts"), posts}})
                                                       .toJson());

        QImage picture(1080, 1350, QImage::Format_RGB32);
        picture.fill(QColor(0x1d, 0x1a, 0x16));
        QPainter painter(&picture);
        painter.fillRect(QRect(90, 300, 900, 24), QColor(0xd4, 0xaf, 0x5f));
        painter.setPen(QColor(0xf2, 0xec, 0xe2));
        QFont font = painter.font();
        font.setPixelSize(84);
        painter.setFont(font);
        painter.drawText(QRect(90, 380, 900, 700), Qt::TextWordWrap,
                         QStringLiteral("Cheap is a position, not a strategy."));
        painter.end();
        QDir().mkpath(ws + QStringLiteral("/jobs/") + stem + QStringLiteral("/posts"));
        picture.save(ws + QStringLiteral("/jobs/") + stem + QStringLiteral("/posts/r2-quote.png"));

        const QDateTime now = QDateTime::currentDateTimeUtc();
        LedgerFile::mutate(state, [&](ReelLedger &ledger) {
            const auto approve = [&](const QString &id) {
                const QString key = PostKey::make(stem, id);
                ledger.approve(key, now);
                ledger.reels[key].channels = QStringList{QStringLiteral("li"), QStringLiteral("x")};
                return key;
            };
            ledger.reels[approve(QStringLiteral("r1"))].posts.insert(
                QStringLiteral("li"), ChannelPost{.postId = QStringLiteral("b1"), .dueAt = now});
            approve(QStringLiteral("s1"));
            ReelEntry &scheduled = ledger.reels[approve(QStringLiteral("s2"))];
            for (const QString &channel : {QStringLiteral("li"), QStringLiteral("x")}) {
                scheduled.posts.insert(channel, ChannelPost{.postId = channel + QStringLiteral("-b"),
                                                            .dueAt = now.addDays(2),
                                                            .status = ChannelPost::Status::scheduled});
            }
        });
        review = std::make_unique<ReviewStore>(state, ws);
        // Its first read comes from its worker: the cards start on the ledger.
        EXPECT_TRUE(waitFor([&] { return !review->working(); }));
        actions = std::make_unique<PostActions>(
            PostActions::Options{.stateRoot = state, .workspace = ws, .review = review.get()});
        // A picture that stays on its way.
        images = std::make_unique<AutoPostImages>(ws, [](const AutoPostImages::Job &, std::function<void()>) {});
        images->enqueue(stem, false);
        model = std::make_unique<PostsModel>(PostCardModel::Services{actions.get(), review.get(), images.get()}, ws,
                                             stem, false);
        model->setReels({ContentIdeas::Reel{QStringLiteral("A"), QStringLiteral("Why pricing myths stick"), true}});
    }

    // The long post in the editor, at LinkedIn 1412/1300 and X 301/280.
    PostCardModel *editLongPost()
    {
        PostCardModel *card = model->card(QStringLiteral("s5"));
        card->startEdit();
        card->setHookField(card->hookField() + QStringLiteral("."));
        return card;
    }

    TempHome home;
    QString ws = home.path(QStringLiteral("workspace"));
    QString state = home.path(QStringLiteral("state"));
    std::unique_ptr<ReviewStore> review;
    std::unique_ptr<PostActions> actions;
    std::unique_ptr<AutoPostImages> images;
    std::unique_ptr<PostsModel> model;

private:
    static QJsonObject post(const QString &id, const QString &type, const QString &hook, const QString &body,
                            const QString &status, QJsonObject extra = {})
    {
        extra.insert(QStringLiteral("id"), id);
        extra.insert(QStringLiteral("type"), type);
        extra.insert(QStringLiteral("hook"), hook);
        extra.insert(QStringLiteral("body"), body);
        extra.insert(QStringLiteral("status"), status);
        return extra;
    }
};
