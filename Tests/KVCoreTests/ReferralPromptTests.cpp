#include "ReferralPrompt.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using ReferralPrompt::Check;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

ReferralPrompt::Input ready()
{
    return {.onboardingComplete = true,
            .firstSignInAt = now.addSecs(-259'200),
            .lastPromptedLocal = {},
            .lastPromptedServer = {},
            .shownThisSession = false,
            .now = now};
}

TEST(ReferralPrompt, ShouldShow)
{
    const qint64 day = 86'400;
    struct Case
    {
        const char *name;
        std::function<void(ReferralPrompt::Input &)> change;
        bool expected;
    };
    const Case cases[] = {
        {"exactly three days after the first sign-in", [](auto &) {}, true},
        {"a second short of three days", [](auto &i) { i.firstSignInAt = now.addSecs(-259'199); }, false},
        {"no first sign-in", [&](auto &i) { i.firstSignInAt.reset(); }, false},
        {"no first sign-in, old prompts",
         [&](auto &i) {
             i.firstSignInAt.reset();
             i.lastPromptedLocal = now.addSecs(-90 * day);
         },
         false},
        {"the later prompt counts",
         [&](auto &i) {
             i.lastPromptedLocal = now.addSecs(-31 * day);
             i.lastPromptedServer = now.addSecs(-2 * day);
         },
         false},
        {"the server's prompt exactly 30 days ago", [](auto &i) { i.lastPromptedServer = now.addSecs(-2'592'000); },
         true},
        {"the local prompt a second short of 30 days", [](auto &i) { i.lastPromptedLocal = now.addSecs(-2'591'999); },
         false},
        {"a prompt in the future", [&](auto &i) { i.lastPromptedLocal = now.addSecs(day); }, false},
        {"shown this session", [](auto &i) { i.shownThisSession = true; }, false},
        {"wizard not finished", [](auto &i) { i.onboardingComplete = false; }, false},
    };
    for (const Case &c : cases) {
        ReferralPrompt::Input input = ready();
        c.change(input);
        EXPECT_EQ(ReferralPrompt::shouldShow(input), c.expected) << c.name;
    }
}

TEST(ReferralPrompt, Split)
{
    EXPECT_EQ(ReferralPrompt::split(s("Ana@Example.com, ana@example.com; ben@example.com")),
              (QStringList{s("Ana@Example.com"), s("ben@example.com")}));
    EXPECT_TRUE(ReferralPrompt::split(s(" ,;\n\r\t \xE2\x80\xA8 ")).isEmpty());
    EXPECT_EQ(ReferralPrompt::split(s("a@b.c\r\nd@e.f")), (QStringList{s("a@b.c"), s("d@e.f")}));
    EXPECT_EQ(ReferralPrompt::check(s(" ;, \n")), Check{});
}

TEST(ReferralPrompt, ValidAddresses)
{
    const QString long254 = QString(242, u'a') + s("@example.com");
    ASSERT_EQ(long254.size(), 254);
    const std::pair<QString, bool> cases[] = {
        {s("ana@example.com"), true},
        {s(".a..b@x.y"), true},
        {s("a@b.c"), true},
        {long254, true},
        {s("a") + long254, false},
        {s("a@b@example.com"), false},
        {s("@example.com"), false},
        {s("ana@example"), false},
        {s("ana@.example.com"), false},
        {s("ana@example.com."), false},
        {s("ana@example..com"), false},
        {s("ana\xC2\xA0x@example.com"), false},
        {s("ana\xE2\x80\xA8@example.com"), false},
    };
    for (const auto &[entry, valid] : cases)
        EXPECT_EQ(ReferralPrompt::isValidEmail(entry), valid) << entry.toStdString();
}

TEST(ReferralPrompt, Check)
{
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(QStringLiteral("f%1@x.io").arg(i));
    EXPECT_EQ(ReferralPrompt::check(eleven.join(u',')), (Check{.kind = Check::Kind::TooMany, .count = 11}));
    EXPECT_EQ(ReferralPrompt::check(QStringList(11, s("bad")).join(u' ') + s(" a b c d e f g h i j k")).kind,
              Check::Kind::TooMany);

    QStringList twelve = eleven.mid(0, 10);
    twelve << s("F1@X.io") << s("f2@x.io");
    const Check ten = ReferralPrompt::check(twelve.join(u'\n'));
    EXPECT_EQ(ten.kind, Check::Kind::Ok);
    EXPECT_EQ(ten.entries, eleven.mid(0, 10));

    EXPECT_EQ(ReferralPrompt::check(s("a@b.c, bad, x@y, c@d.e")),
              (Check{.kind = Check::Kind::Invalid, .count = 2, .entries = {s("bad"), s("x@y")}}));
}

TEST(ReferralPrompt, CleanNote)
{
    EXPECT_EQ(ReferralPrompt::cleanNote(s("  Hello\nthere\n")), s("Hello there"));
    EXPECT_EQ(ReferralPrompt::cleanNote(s("one\n   two")), s("one    two"));
    EXPECT_EQ(ReferralPrompt::cleanNote(QString(250, u'x')), QString(200, u'x'));
    EXPECT_EQ(ReferralPrompt::cleanNote(QString(199, u'x') + s(" \t y")), QString(199, u'x') + s(" "));
}

TEST(ReferralPrompt, Labels)
{
    EXPECT_EQ(ReferralPrompt::label(s("sent")), s("Sent"));
    EXPECT_EQ(ReferralPrompt::label(s("monthly_limit")), s("Monthly limit reached (30)"));
    EXPECT_EQ(ReferralPrompt::label(s("self")), s("That's your own address"));
    EXPECT_EQ(ReferralPrompt::label(s("SENT")), s("Not sent"));
    EXPECT_EQ(ReferralPrompt::label(QString()), s("Not sent"));
}

} // namespace
