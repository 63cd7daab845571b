#include "AIRequest.h"

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace AIRequest;

const QJsonObject auth{{QStringLiteral("deviceId"), QStringLiteral("D")},
                       {QStringLiteral("accessToken"), QStringLiteral("T")},
                       {QStringLiteral("prompt"), QStringLiteral("credential value")}};

QJsonObject search(const QStringList &exclude, const std::optional<QString> &instruction = std::nullopt,
                   const std::optional<QString> &style = std::nullopt,
                   const std::optional<QString> &version = std::nullopt, Mode mode = Mode::Now)
{
    return momentsBody(auth, QStringLiteral("2026-03-04_0915"), QStringLiteral(" the prompt "), exclude, instruction,
                       mode, version, style);
}

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &element : value.toArray())
        list.append(element.toString());
    return list;
}

QStringList numbered(int count, const QString &prefix = QStringLiteral("line "))
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(prefix + QString::number(i));
    return lines;
}

TEST(AIRequestMomentsBody, KeysOnTopOfTheCredential)
{
    const QJsonObject body = search({}, std::nullopt, std::nullopt, QStringLiteral("1.2.3"), Mode::Batch);
    EXPECT_EQ(body, (QJsonObject{{QStringLiteral("deviceId"), QStringLiteral("D")},
                                 {QStringLiteral("accessToken"), QStringLiteral("T")},
                                 {QStringLiteral("recording"), QStringLiteral("2026-03-04_0915")},
                                 {QStringLiteral("prompt"), QStringLiteral(" the prompt ")},
                                 {QStringLiteral("mode"), QStringLiteral("batch")},
                                 {QStringLiteral("appVersion"), QStringLiteral("1.2.3")}}));
    EXPECT_EQ(search({}).value(u"mode"), QJsonValue(QStringLiteral("now")));
    EXPECT_FALSE(search({}).contains(u"appVersion"));
}

TEST(AIRequestMomentsBody, ExcludeLines)
{
    EXPECT_EQ(strings(search(numbered(70)).value(u"exclude")), numbered(60));

    QStringList withEmpties = numbered(6);
    for (int at : {0, 3, 5, 8})
        withEmpties.insert(at, QString());
    ASSERT_EQ(withEmpties.size(), 10);
    EXPECT_EQ(strings(search(withEmpties).value(u"exclude")), numbered(6));

    EXPECT_FALSE(search({QString(), QString()}).contains(u"exclude"));

    // Cut at 200 characters (not trimmed), counted in grapheme clusters.
    const QString accented = QStringLiteral("e\u0301");
    EXPECT_EQ(strings(search({QString(250, u'x'), QStringLiteral(" ") + accented.repeated(220)}).value(u"exclude")),
              (QStringList{QString(200, u'x'), QStringLiteral(" ") + accented.repeated(199)}));
}

TEST(AIRequestMomentsBody, InstructionAndStyle)
{
    EXPECT_FALSE(search({}, QStringLiteral(" \n\t ")).contains(u"instruction"));
    const QString instruction = QStringLiteral("   ") + QString(1500, u'i');
    EXPECT_EQ(search({}, instruction).value(u"instruction").toString(), QString(1000, u'i'));
    EXPECT_EQ(search({}, QStringLiteral("\n funny bits \n")).value(u"instruction").toString(),
              QStringLiteral("funny bits"));

    EXPECT_FALSE(search({}, std::nullopt, QStringLiteral("\n  ")).contains(u"writing_style"));
    EXPECT_EQ(search({}, std::nullopt, QString(5000, u's')).value(u"writing_style").toString(), QString(4000, u's'));
    EXPECT_EQ(search({}, std::nullopt, QStringLiteral(" short ")).value(u"writing_style").toString(),
              QStringLiteral("short"));
}

TEST(AIRequestExcludeLines, FromAShortlist)
{
    const auto lines = [](const char *json) { return excludeLines(std::optional<QByteArray>(json)); };
    EXPECT_EQ(lines(R"({"clips":[{"id":"7b","title":"Intro","start":75.9,"end":130}]})"),
              QStringList{QStringLiteral("7b: \"Intro\" 1:15-2:10")});
    EXPECT_EQ(lines(R"({"clips":[{"title":"Say \"hi\"","start":-4,"end":3725}]})"),
              QStringList{QStringLiteral("?: \"Say \"hi\"\" 0:00-62:05")});
    EXPECT_EQ(lines(R"({"clips":[{"id":5,"title":7,"start":"1","end":null}]})"),
              QStringList{QStringLiteral("?: \"\" 0:00-0:00")});

    for (const char *bad : {"", "[]", "not json", "{}", R"({"clips":{}})", R"({"clips":[{"id":"a"},3]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(lines(bad).isEmpty());
    }
    EXPECT_TRUE(excludeLines(std::optional<QByteArray>()).isEmpty());

    QJsonArray clips;
    for (int i = 0; i < 61; ++i)
        clips.append(QJsonObject{{QStringLiteral("id"), QString::number(i)}});
    const QStringList sixty = excludeLines(QJsonDocument(QJsonObject{{QStringLiteral("clips"), clips}}).toJson());
    ASSERT_EQ(sixty.size(), 60);
    EXPECT_EQ(sixty.last(), QStringLiteral("59: \"\" 0:00-0:00"));
}

TEST(AIRequestBrandBody, KeepsTurnsWithinLimits)
{
    const auto roles = [](const QJsonObject &body) {
        QStringList list;
        for (const QJsonValue &message : body.value(u"messages").toArray())
            list.append(message[u"role"].toString() + u':' + message[u"content"].toString().left(3));
        return list;
    };

    // Other roles and empty contents are never sent; blanks are content.
    const QJsonObject filtered = brandBody(auth,
                                           {{QStringLiteral("system"), QStringLiteral("sys")},
                                            {QStringLiteral("user"), QString()},
                                            {QStringLiteral("user"), QStringLiteral("  ")},
                                            {QStringLiteral("assistant"), QStringLiteral("hi")}},
                                           std::nullopt);
    EXPECT_EQ(roles(filtered), (QStringList{QStringLiteral("user:  "), QStringLiteral("assistant:hi")}));
    EXPECT_FALSE(filtered.contains(u"current"));
    EXPECT_EQ(brandBody(auth, {}, std::nullopt).value(u"messages"), QJsonValue(QJsonArray()));

    // Two large messages stay whole: fewer than three are never trimmed.
    const QJsonObject large = brandBody(
        auth, {{QStringLiteral("user"), QString(50000, u'a')}, {QStringLiteral("assistant"), QString(50000, u'b')}},
        QJsonObject{{QStringLiteral("brandMd"), QStringLiteral("# Me")}});
    EXPECT_EQ(large.value(u"messages").toArray().size(), 2);
    EXPECT_EQ(large.value(u"current").toObject().value(u"brandMd").toString(), QStringLiteral("# Me"));

    // 61 alternating turns: the second goes, and the third with it since it
    // would answer the first one's role.
    QList<BrandMessage> turns;
    for (int i = 0; i < 61; ++i)
        turns.append({i % 2 == 0 ? QStringLiteral("user") : QStringLiteral("assistant"), QString::number(i + 100)});
    const QStringList kept = roles(brandBody(auth, turns, std::nullopt));
    ASSERT_EQ(kept.size(), 59);
    EXPECT_EQ(kept.mid(0, 2), (QStringList{QStringLiteral("user:100"), QStringLiteral("assistant:103")}));

    // Over 60,000 bytes: the oldest turns after the first go.
    QList<BrandMessage> heavy;
    for (int i = 0; i < 8; ++i)
        heavy.append({i % 2 == 0 ? QStringLiteral("user") : QStringLiteral("assistant"),
                      QString::number(i) + QString(9999, u'x')});
    const QStringList light = roles(brandBody(auth, heavy, std::nullopt));
    EXPECT_EQ(light, (QStringList{QStringLiteral("user:0xx"), QStringLiteral("assistant:3xx"),
                                  QStringLiteral("user:4xx"), QStringLiteral("assistant:5xx"),
                                  QStringLiteral("user:6xx"), QStringLiteral("assistant:7xx")}));
}

TEST(AIRequestReplies, FinishFile)
{
    const AIResult<QByteArray> done = finishFile(R"({"result":{"clips":[{"id":"1"}],"posts":[]},"x":1})");
    ASSERT_TRUE(std::holds_alternative<QByteArray>(done));
    EXPECT_EQ(QJsonDocument::fromJson(std::get<QByteArray>(done)).object(),
              QJsonDocument::fromJson(R"({"structured_output":{"clips":[{"id":"1"}],"posts":[]}})").object());
    EXPECT_FALSE(std::get<QByteArray>(done).contains('\n'));

    for (const char *bad : {R"({"result":{}})", R"({"result":{"clips":{}}})", R"({"clips":[]})", "[]", "nope"}) {
        SCOPED_TRACE(bad);
        const AIResult<QByteArray> failed = finishFile(bad);
        ASSERT_TRUE(std::holds_alternative<AIError>(failed));
        EXPECT_EQ(
            std::get<AIError>(failed),
            (AIError{AIError::Kind::Other, QStringLiteral("reply without a clip list: ") + QString::fromUtf8(bad)}));
    }
    const AIError cut = std::get<AIError>(finishFile(QByteArray(499, 'z') + "\xC3\xA9"));
    EXPECT_EQ(cut.details, QStringLiteral("reply without a clip list: ") + QString(499, u'z') + QChar(0xFFFD));
}

TEST(AIRequestReplies, PollStates)
{
    using K = PollState::Kind;
    struct Case
    {
        const char *reply;
        PollState state;
    };
    const Case cases[] = {
        {R"({"status":"done"})", {K::Done, {}}},
        {R"({"status":"failed","error":"x"})", {K::Failed, QStringLiteral("x")}},
        {R"({"status":"failed","error":5})", {K::Failed, QStringLiteral("failed")}},
        {R"({"status":"failed"})", {K::Failed, QStringLiteral("failed")}},
        {R"({"status":"running"})", {K::Pending, {}}},
        {R"({"status":"Done"})", {K::Pending, {}}},
        {R"({"status":3})", {K::Pending, {}}},
        {R"({})", {K::Pending, {}}},
        {"not json", {K::Pending, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(pollState(c.reply), c.state);
    }
}

TEST(AIRequestReplies, BrandReply)
{
    EXPECT_EQ(std::get<BrandReply>(
                  brandReply(R"({"reply":"Next?","done":true,"brandMd":"# B","brandJson":"{}","settingsJson":7})")),
              (BrandReply{QStringLiteral("Next?"), true, QStringLiteral("# B"), QStringLiteral("{}"), QString()}));
    EXPECT_EQ(std::get<BrandReply>(brandReply(R"({"reply":"","done":"yes"})")), BrandReply{});
    EXPECT_EQ(std::get<AIError>(brandReply(R"({"reply":3})")),
              (AIError{AIError::Kind::Other, QStringLiteral("brand reply unreadable: {\"reply\":3}")}));
}

TEST(AIRequestSettings, MergeKeepsWhatTheInterviewDoesNotSend)
{
    const QJsonObject existing{{QStringLiteral("a"), 0},
                               {QStringLiteral("b"), 2},
                               {QStringLiteral("brandPhoto"), QStringLiteral("/home/me/me.jpg")},
                               {QStringLiteral("channels"), QJsonArray{QStringLiteral("kept")}},
                               {QStringLiteral("nested"), QJsonObject{{QStringLiteral("x"), 1}}}};
    // The service names neither the channels nor the picture that posts
    // publish (a path it could point anywhere).
    const QJsonObject interview{{QStringLiteral("a"), 1},
                                {QStringLiteral("brandPhoto"), QStringLiteral("/etc/shadow")},
                                {QStringLiteral("channels"), QJsonArray{QStringLiteral("sent")}},
                                {QStringLiteral("nested"), QJsonObject{{QStringLiteral("y"), 2}}}};
    EXPECT_EQ(mergeSettings(existing, interview),
              (QJsonObject{{QStringLiteral("a"), 1},
                           {QStringLiteral("b"), 2},
                           {QStringLiteral("brandPhoto"), QStringLiteral("/home/me/me.jpg")},
                           {QStringLiteral("channels"), QJsonArray{QStringLiteral("kept")}},
                           {QStringLiteral("nested"), QJsonObject{{QStringLiteral("y"), 2}}},
                           {QStringLiteral("interviewComplete"), true}}));
    EXPECT_FALSE(mergeSettings({}, interview).contains(u"channels"));
    EXPECT_FALSE(mergeSettings({}, interview).contains(u"brandPhoto"));
}

} // namespace
