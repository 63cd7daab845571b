// The referral banner, the invite-friends card, the invite sheet and the
// hero with its card, drawn offscreen over the account service fake; any
// QML warning fails.

#include "Account/AccountRig.h"
#include "Account/ReferralCenter.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "WaitFor.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using Operation = AccountServiceFake::Operation;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class ReferralViews : public ::testing::Test
{
protected:
    ReferralViews()
    {
        fake.setReferrals({{s("link"), s("https://kestova.app/r/ana-7Q2")},
                           {s("name"), s("Ana Duarte")},
                           {s("remainingThisMonth"), 28},
                           {s("joined"), 3},
                           {s("monthsEarned"), 2}});
    }

    static QQuickItem *one(QmlView &view, const char *name)
    {
        const QList<QQuickItem *> found = view.findAll(s(name));
        return found.isEmpty() ? nullptr : found.first();
    }
    static QString text(QmlView &view, const char *name)
    {
        QQuickItem *item = one(view, name);
        return item ? item->property("text").toString() : s("<missing>");
    }
    static void click(QmlView &view, const char *name)
    {
        QQuickItem *item = one(view, name);
        ASSERT_TRUE(item) << name;
        QMetaObject::invokeMethod(item, "clicked");
    }
    static void showWindow(QmlView &view, int width, int height)
    {
        view.window().resize(width, height);
        view.window().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view.window()));
    }
    QVariant centreValue() { return QVariant::fromValue(&centre); }

    AccountServiceFake fake;
    AccountRig rig{fake};
    ReferralCenter centre{rig.service()};
};

TEST_F(ReferralViews, TheBannerTakesNoSpaceUntilShownAndLeadsToTheSheet)
{
    QmlView view;
    QQuickItem *banner = view.load(s("Kestova"), s("ReferralBanner"), {{s("center"), centreValue()}}, 900);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->height(), 0);
    EXPECT_FALSE(banner->isVisible());

    centre.setShowBanner(true);
    ASSERT_TRUE(waitFor([&] { return banner->height() > 40 && one(view, "box")->opacity() == 1; }));
    EXPECT_TRUE(
        text(view, "text")
            .startsWith(
                s("Glad it's working. Would you help me spread the word? Invite a friend: they get 25% off their first "
                  "year,")));
    EXPECT_TRUE(text(view, "text").endsWith(s(", and you get a free month for each friend who joins.")));
    view.savePng(s("referral-banner"));

    click(view, "notNow");
    EXPECT_FALSE(centre.showBanner());
    EXPECT_FALSE(centre.showInvite());
    EXPECT_TRUE(waitFor([&] { return banner->height() == 0; }));
    EXPECT_TRUE(waitFor([&] { return fake.requests(Operation::prompted).size() == 1; }));

    centre.setShowBanner(true);
    click(view, "invite");
    EXPECT_FALSE(centre.showBanner());
    EXPECT_TRUE(centre.showInvite());
    view.expectNoWarnings();
}

TEST_F(ReferralViews, TheCardShowsTheCountsOnceTheStatusArrives)
{
    QmlView view;
    QQuickItem *card = view.load(s("Kestova"), s("InviteFriendsCard"), {{s("center"), centreValue()}}, 420);
    ASSERT_TRUE(card);
    showWindow(view, 700, 700);
    ASSERT_TRUE(waitFor([&] { return one(view, "counts")->isVisible(); }));
    EXPECT_EQ(text(view, "counts"), s("3 joined so far · 2 months added"));
    EXPECT_EQ(fake.requests(Operation::getReferrals).size(), 1);
    view.savePng(s("invite-friends-card"));

    // Each opening starts a fresh sheet.
    for (int round = 0; round < 2; ++round) {
        click(view, "inviteFriends");
        ASSERT_TRUE(waitFor([&] { return one(view, "emails") != nullptr; }));
        EXPECT_TRUE(text(view, "emails").isEmpty());
        one(view, "emails")->setProperty("text", s("ana@x.io"));
        QMetaObject::invokeMethod(one(view, "close"), "clicked");
        ASSERT_TRUE(waitFor([&] { return !card->property("open").toBool(); }));
        ASSERT_TRUE(waitFor([&] { return one(view, "emails") == nullptr; }));
    }
    view.expectNoWarnings();
}

TEST_F(ReferralViews, CountsLine)
{
    const std::tuple<int, int, const char *> cases[] = {
        {0, 4, ""}, {1, 1, "1 joined so far · 1 month added"}, {2, 0, "2 joined so far · 0 months added"}};
    for (const auto &[joined, months, line] : cases) {
        fake.setReferrals({{s("link"), s("L")}, {s("joined"), joined}, {s("monthsEarned"), months}});
        ReferralCenter fresh(rig.service());
        bool loaded = false;
        fresh.load([&](const std::optional<QString> &) { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        EXPECT_EQ(fresh.countsLine(), s(line));
    }
}

TEST_F(ReferralViews, TheSheetFromTypingToResults)
{
    fake.setInviteOutcomes({{s("ben@x.io"), s("already_invited")}}, 26);
    const QByteArray host = "import QtQuick\nimport Kestova\nItem {\n    id: host\n    width: 760; height: 1000\n"
                            "    property QtObject center\n    property bool showing: true\n"
                            "    InviteSheet {\n        shown: host.showing\n        center: host.center\n"
                            "        onDismissed: host.showing = false\n    }\n}\n";
    QmlView view;
    QQuickItem *item = view.loadData(host, {{s("center"), centreValue()}}, 760);
    ASSERT_TRUE(item);
    item->setHeight(1000);
    showWindow(view, 760, 1000);
    ASSERT_TRUE(waitFor([&] { return one(view, "linkGroup") && one(view, "linkGroup")->isVisible(); }));
    EXPECT_EQ(text(view, "name"), s("Ana Duarte"));
    EXPECT_FALSE(one(view, "send")->isEnabled());
    EXPECT_EQ(text(view, "checkLine"), s("Separate addresses with commas or new lines. Up to 10 at a time."));
    view.savePng(s("invite-sheet-empty"));

    one(view, "emails")->setProperty("text", s("ana@x.io, ben@x.io\nnot-an-address"));
    EXPECT_EQ(text(view, "checkLine"), s("Check not-an-address"));
    EXPECT_FALSE(one(view, "send")->isEnabled());
    view.savePng(s("invite-sheet-invalid"));

    one(view, "emails")->setProperty("text", s("ana@x.io, ben@x.io"));
    EXPECT_EQ(text(view, "checkLine"), s("2 addresses ready."));
    ASSERT_TRUE(one(view, "send")->isEnabled());
    click(view, "send");
    ASSERT_TRUE(waitFor([&] { return one(view, "result1") != nullptr; }));
    EXPECT_EQ(text(view, "close"), s("Done"));
    EXPECT_EQ(text(view, "emails"), s("ben@x.io"));
    EXPECT_TRUE(text(view, "remaining").contains(s("26 email invites left this month.")));
    view.savePng(s("invite-sheet-results"));

    click(view, "copyLink");
    EXPECT_EQ(text(view, "copyLink"), s("Copied"));
    click(view, "close");
    EXPECT_TRUE(waitFor([&] { return !item->property("showing").toBool(); }));
    view.expectNoWarnings();
}

TEST_F(ReferralViews, TheHeroCarriesTheCardWhileTheServiceIsConfigured)
{
    QmlView view;
    QQuickItem *hero = view.load(s("Kestova"), s("EmptyChatView"),
                                 {{s("folder"), s("~/Videos/Kestova")},
                                  {s("hasService"), true},
                                  {s("referrals"), centreValue()},
                                  {s("implicitHeight"), 760}},
                                 900);
    ASSERT_TRUE(hero);
    ASSERT_TRUE(waitFor([&] { return one(view, "counts") && one(view, "counts")->isVisible(); }));
    view.savePng(s("hero-with-invite-card"));
    view.expectNoWarnings();

    AccountRig off(fake, s(""));
    ReferralCenter unconfigured(off.service());
    QmlView bare;
    ASSERT_TRUE(bare.load(s("Kestova"), s("EmptyChatView"),
                          {{s("folder"), s("~/Videos/Kestova")},
                           {s("hasService"), true},
                           {s("referrals"), QVariant::fromValue(&unconfigured)},
                           {s("implicitHeight"), 600}},
                          900));
    EXPECT_EQ(one(bare, "inviteFriendsCard"), nullptr);
    bare.expectNoWarnings();
}

} // namespace
