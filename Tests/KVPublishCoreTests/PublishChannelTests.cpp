#include "PublishChannel.h"

#include "QtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PublishChannel, TargetChannelsLeaveOutSwitchedOffPlatforms)
{
    const QList<PublishChannel> channels{{u"t"_s, u"Twitter"_s, u"T"_s},
                                         {u"l"_s, u"linkedin"_s, u"L"_s},
                                         {u"i"_s, u"instagram"_s, u"I"_s},
                                         {u"y"_s, u"youtube"_s, u"Y"_s}};
    const auto ids = [&channels](const char *settings) {
        QStringList result;
        for (const PublishChannel &channel :
             PublishChannel::targetChannels(channels, QJsonDocument::fromJson(settings).object()))
            result.append(channel.id);
        return result;
    };
    const QStringList all{u"t"_s, u"l"_s, u"i"_s, u"y"_s};
    EXPECT_EQ(ids("{}"), all);
    EXPECT_EQ(ids(R"({"platforms": []})"), all);
    EXPECT_EQ(ids(R"({"platforms": {"x": {"enabled": false}, "linkedin": {"enabled": true},
                                    "instagram": {"enabled": "false"}, "youtube": 3}})"),
              (QStringList{u"l"_s, u"i"_s, u"y"_s}));
    EXPECT_EQ(ids(R"({"platforms": {"twitter": {"enabled": false}, "instagram": {}}})"), all)
        << "Twitter is keyed as x";
}

TEST(PublishChannel, OnlyABooleanFalseSwitchesANetworkOff)
{
    const QList<PublishChannel> channels{{QStringLiteral("1"), QStringLiteral("Twitter"), QStringLiteral("t")},
                                         {QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("x")},
                                         {QStringLiteral("3"), QStringLiteral("linkedin"), QStringLiteral("l")}};
    const QJsonObject settings{
        {QStringLiteral("platforms"),
         QJsonObject{{QStringLiteral("x"), QJsonObject{{QStringLiteral("enabled"), false}}},
                     {QStringLiteral("linkedin"), QJsonObject{{QStringLiteral("enabled"), QStringLiteral("no")}}}}}};
    const QList<PublishChannel> kept = PublishChannel::targetChannels(channels, settings);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].id, QStringLiteral("3"));
    EXPECT_EQ(PublishChannel::targetChannels(channels, {{QStringLiteral("platforms"), 3}}), channels);
}
