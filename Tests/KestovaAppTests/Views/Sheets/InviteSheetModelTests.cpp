#include "Views/Sheets/InviteSheetModel.h"

#include "Account/AccountRig.h"
#include "QtPrinters.h"
#include "WaitFor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Operation = AccountServiceFake::Operation;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class InviteSheet : public ::testing::Test
{
protected:
    InviteSheet()
    {
        fake.setReferrals({{s("link"), s("https://kestova.app/r/ana-7Q2")},
                           {s("name"), s("Ana Duarte")},
                           {s("remainingThisMonth"), 28}});
        sheet.setCenter(&centre);
    }

    void sendAndWait()
    {
        sheet.send();
        EXPECT_TRUE(sheet.busy());
        EXPECT_TRUE(waitFor([&] { return !sheet.busy(); }));
    }

    AccountServiceFake fake;
    AccountRig rig{fake};
    ReferralCenter centre{rig.service()};
    InviteSheetModel sheet;
};

TEST_F(InviteSheet, TheCheckLineAndSendability)
{
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(QStringLiteral("friend%1@x.io").arg(i));
    struct Case
    {
        QString emails;
        QString name;
        QString line;
        bool warning;
        bool canSend;
    };
    const Case cases[] = {
        {{}, s("Ana"), s("Separate addresses with commas or new lines. Up to 10 at a time."), false, false},
        {s("a@b.co"), s("  \t "), s("1 address ready."), false, false},
        {s("a@b.co"), s("Ana"), s("1 address ready."), false, true},
        {s("a@b.co\nc@d.co"), s("\nAna"), s("2 addresses ready."), false, true},
        {eleven.join(u','), s("Ana"), s("11 addresses. Up to 10 at a time, please."), true, false},
        {s("x1, x2, x3, x4, x5"), s("Ana"), s("Check x1, x2, x3…"), true, false},
        {s("x1, a@b.co, x2, x3"), s("Ana"), s("Check x1, x2, x3"), true, false},
    };
    for (const Case &c : cases) {
        sheet.setEmails(c.emails);
        sheet.setName(c.name);
        EXPECT_EQ(sheet.checkLine(), c.line) << c.emails.toStdString();
        EXPECT_EQ(sheet.checkLineIsWarning(), c.warning) << c.emails.toStdString();
        EXPECT_EQ(sheet.canSend(), c.canSend) << c.emails.toStdString();
    }
}

TEST_F(InviteSheet, ShowingLoadsTheStatusOnceAndFillsAnEmptyName)
{
    sheet.shown();
    ASSERT_TRUE(waitFor([&] { return sheet.hasLink(); }));
    EXPECT_TRUE(waitFor([&] { return sheet.name() == s("Ana Duarte"); }));
    EXPECT_EQ(sheet.error(), QString());
    EXPECT_EQ(sheet.linkNote(), s("Anyone who buys through it gets the same 25% off, and you get the month. "
                                  "28 email invites left this month."));

    // With the status known no load happens; a typed name stays.
    InviteSheetModel again;
    again.setCenter(&centre);
    again.setName(s("Ana D."));
    again.shown();
    EXPECT_EQ(again.name(), s("Ana D."));
    EXPECT_TRUE(again.hasLink());
    EXPECT_EQ(fake.requests(Operation::getReferrals).size(), 1);

    // "Copied" stays until the sheet closes; a new sheet starts over.
    again.copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), s("https://kestova.app/r/ana-7Q2"));
    EXPECT_TRUE(again.copied());
    InviteSheetModel third;
    third.setCenter(&centre);
    EXPECT_FALSE(third.copied());
    EXPECT_TRUE(third.emails().isEmpty());
}

TEST_F(InviteSheet, AFailingLoadShowsItsSentenceAndNoLink)
{
    fake.script(Operation::getReferrals, HttpsTestServer::reply(404));
    sheet.shown();
    ASSERT_TRUE(waitFor([&] { return !sheet.error().isEmpty(); }));
    EXPECT_EQ(sheet.error(), s("Couldn't load your invite link (404)."));
    EXPECT_FALSE(sheet.hasLink());
    EXPECT_TRUE(sheet.name().isEmpty());
}

TEST_F(InviteSheet, SendingKeepsOnlyWhatWasNotSent)
{
    fake.setInviteOutcomes({{s("ben@x.io"), s("already_invited")}, {s("cy@x.io"), s("try_later")}}, 25);
    sheet.setEmails(s("ANA@X.io, ben@x.io\ncy@x.io"));
    sheet.setName(s("  Ana "));
    sheet.setNote(s("  Try it\nout "));
    EXPECT_EQ(sheet.closeText(), s("Cancel"));
    sendAndWait();
    const QJsonObject body = QJsonDocument::fromJson(fake.requests(Operation::invite).at(0).body).object();
    EXPECT_EQ(body.value(u"name").toString(), s("Ana"));
    EXPECT_EQ(body.value(u"note").toString(), s("Try it out"));
    EXPECT_EQ(sheet.emails(), s("ben@x.io, cy@x.io"));
    EXPECT_EQ(sheet.closeText(), s("Done"));
    const QVariantList rows = sheet.results();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value(s("label")).toString(), s("Sent"));
    EXPECT_TRUE(rows[0].toMap().value(s("sent")).toBool());
    EXPECT_EQ(rows[1].toMap().value(s("label")).toString(), s("Already invited"));
    EXPECT_EQ(sheet.note(), s("  Try it\nout "));

    // Every address sent: the field empties and Send is off; all failed
    // still says Done.
    fake.setInviteOutcomes({}, 24);
    sendAndWait();
    EXPECT_TRUE(sheet.emails().isEmpty());
    EXPECT_FALSE(sheet.canSend());
    EXPECT_EQ(sheet.checkLine(), s("Separate addresses with commas or new lines. Up to 10 at a time."));

    InviteSheetModel refused;
    refused.setCenter(&centre);
    fake.setInviteOutcomes({{s("a@b.co"), s("self")}}, 24);
    refused.setEmails(s("a@b.co"));
    refused.setName(s("Ana"));
    refused.send();
    ASSERT_TRUE(waitFor([&] { return !refused.busy(); }));
    EXPECT_EQ(refused.closeText(), s("Done"));
    EXPECT_EQ(refused.emails(), s("a@b.co"));
}

TEST_F(InviteSheet, AFailedSendLeavesTheFormAndEarlierResults)
{
    sheet.setEmails(s("a@b.co, c@d.co"));
    sheet.setName(s("Ana"));
    fake.setInviteOutcomes({{s("c@d.co"), s("invalid")}}, 20);
    sendAndWait();
    ASSERT_EQ(sheet.results().size(), 2);

    fake.script(Operation::invite, HttpsTestServer::reply(400, "{\"error\":\"note_has_link\"}"));
    sheet.setNote(s("see kestova.app"));
    sendAndWait();
    EXPECT_EQ(sheet.error(), s("Please leave links out of the note."));
    EXPECT_EQ(sheet.emails(), s("c@d.co"));
    EXPECT_EQ(sheet.note(), s("see kestova.app"));
    EXPECT_EQ(sheet.results().size(), 2);

    // Invalid addresses never reach the service.
    sheet.setEmails(s("nope"));
    sheet.send();
    EXPECT_FALSE(sheet.busy());
    EXPECT_EQ(fake.requests(Operation::invite).size(), 2);
}

TEST_F(InviteSheet, ASheetClosedMidSendIsGone)
{
    HttpsTestServer::Reply slow = HttpsTestServer::reply(200, "{\"results\":[]}");
    slow.delayMs = 300;
    fake.script(Operation::invite, slow);
    auto closing = std::make_unique<InviteSheetModel>();
    closing->setCenter(&centre);
    closing->setEmails(s("a@b.co"));
    closing->setName(s("Ana"));
    closing->send();
    closing.reset();
    EXPECT_TRUE(waitFor([&] { return fake.requests(Operation::invite).size() == 1; }));
    QTest::qWait(500); // the answer arrives and finds nobody
}

} // namespace
