// Inviting friends in the real, installed `kestova` on an X server: the
// account service is the fake, reached over HTTPS with the program's own
// system trust (a mount namespace whose /etc/ssl/certs holds the fake's
// certificate). Run by the "ReferralsOnXvfb" test; skipped elsewhere.

#include "AccountServiceFake.h"
#include "App/InstalledProgram.h"

#include <gtest/gtest.h>

namespace {

class ReferralProgram : public InstalledProgram
{
protected:
    void SetUp() override
    {
        InstalledProgram::SetUp();
        if (IsSkipped())
            return;
        fake.setReferrals({{QStringLiteral("link"), QStringLiteral("https://kestova.app/r/ana-7Q2")},
                           {QStringLiteral("name"), QStringLiteral("Ana Duarte")},
                           {QStringLiteral("remainingThisMonth"), 28},
                           {QStringLiteral("joined"), 3},
                           {QStringLiteral("monthsEarned"), 2}});
        fake.setInviteOutcomes({{QStringLiteral("ben@x.io"), QStringLiteral("already_invited")}}, 26);
        finishWizard();
        install(fake.apiURL());
        // With no user service manager here the program would start the
        // recorder itself, and its windows would cover the one under test.
        ASSERT_TRUE(QFile::remove(prefix() + QStringLiteral("/bin/kestova-recorder")));
    }

    // No vault on this bus: the requests go without a token.
    AccountServiceFake fake{std::nullopt};
};

TEST_F(ReferralProgram, TheHeroCardOpensTheInviteSheet)
{
    startInstalled();
    // The card loads the counts; the launch pass pushes this computer's settings.
    ASSERT_TRUE(waitFor([&] { return !fake.requests(AccountServiceFake::Operation::getReferrals).isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return !fake.requests(AccountServiceFake::Operation::putSettings).isEmpty(); }));
    savePng(QStringLiteral("referrals-hero-card"));

    // The card's "Invite friends"; the address field has the focus.
    ASSERT_TRUE(clickGoldButton());
    ASSERT_TRUE(waitForLog(QStringLiteral("invite sheet shown")));
    type(QStringLiteral("ana@x.io, ben@x.io, not-an-address"));
    savePng(QStringLiteral("referrals-invite-sheet-check"));

    keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    type(QStringLiteral("ana@x.io, ben@x.io"));
    // The name came from the account: "Send invites" is the gold button.
    ASSERT_TRUE(clickGoldButton());
    ASSERT_TRUE(waitForLog(QStringLiteral("invites sent, 2 results")));
    const QJsonObject body =
        QJsonDocument::fromJson(fake.requests(AccountServiceFake::Operation::invite).at(0).body).object();
    EXPECT_EQ(body.value(u"name").toString(), QStringLiteral("Ana Duarte"));
    savePng(QStringLiteral("referrals-invite-sheet-results"));

    // Escape is "Done".
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitForLog(QStringLiteral("invite sheet closed")));
    savePng(QStringLiteral("referrals-after-sheet"));
}

TEST_F(ReferralProgram, ApprovingAReelBringsTheBannerWhichOpensTheSheet)
{
    UserDefaults::standard(contentId).setValue(QStringLiteral("referral.firstSignInAt"),
                                               QDateTime::currentDateTimeUtc().addDays(-4).toString(Qt::ISODateWithMs));
    addRecordings();
    startInstalled();
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + live));
    // The list, then down to the call with two rendered reels.
    ASSERT_TRUE(keyToList());
    keys({QStringLiteral("Down"), QStringLiteral("Down")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + reels));
    savePng(QStringLiteral("referrals-reels"));

    // "Approve" under the first reel, low in the window.
    ASSERT_TRUE(clickGoldButton(720));
    ASSERT_TRUE(waitForLog(QStringLiteral("invite banner shown")));
    ASSERT_TRUE(waitFor([&] { return !fake.requests(AccountServiceFake::Operation::prompted).isEmpty(); }));
    savePng(QStringLiteral("referrals-banner"));

    // The banner's "Invite friends" is the first gold button from the top.
    ASSERT_TRUE(clickGoldButton());
    ASSERT_TRUE(waitForLog(QStringLiteral("invite sheet shown")));
    savePng(QStringLiteral("referrals-banner-sheet"));
}

} // namespace
