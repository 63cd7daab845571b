#include "Scheduler/AutoScheduler.h"

#include "QtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(AutoScheduler, TargetChannelsLeaveOutSwitchedOffPlatforms)
{
    const QList<PublishJob::Channel> channels{{u"t"_s, u"Twitter"_s, u"T"_s},
                                              {u"l"_s, u"linkedin"_s, u"L"_s},
                                              {u"i"_s, u"instagram"_s, u"I"_s},
                                              {u"y"_s, u"youtube"_s, u"Y"_s}};
    const auto ids = [&channels](const char *settings) {
        QStringList result;
        for (const PublishJob::Channel &channel :
             AutoScheduler::targetChannels(channels, QJsonDocument::fromJson(settings).object()))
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
