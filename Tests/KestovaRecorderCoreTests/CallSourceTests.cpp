#include "CallSource.h"

#include "JsonWriter.h"
#include "QtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(CallSource, EncodesKeysInOrderWithoutFamilyOrAbsentSite)
{
    KVSupport::JsonWriter::Options options = KVSupport::JsonWriter::compact();
    options.keyOrder = CallSource::jsonKeyOrder();

    const CallSource zoom{.app = u"zoom.us"_s,
                          .bundleID = u"us.zoom.xos"_s,
                          .kind = CallSource::Kind::app,
                          .site = std::nullopt,
                          .familyID = u"zoom"_s};
    EXPECT_EQ(KVSupport::JsonWriter::write(zoom.toJson(), options),
              QByteArray(R"({"app":"zoom.us","bundleID":"us.zoom.xos","kind":"app"})"));

    const CallSource meet{.app = u"Google Chrome"_s,
                          .bundleID = u"google-chrome"_s,
                          .kind = CallSource::Kind::browser,
                          .site = u"meet.google.com"_s,
                          .familyID = u"chrome"_s};
    EXPECT_EQ(
        KVSupport::JsonWriter::write(meet.toJson(), options),
        QByteArray(R"({"app":"Google Chrome","bundleID":"google-chrome","kind":"browser","site":"meet.google.com"})"));
}

TEST(CallSource, DecodesAndSetsFamilyToTheBundleIdentifier)
{
    EXPECT_EQ(CallSource::fromJson(parse(R"({"app":"zoom.us","bundleID":"us.zoom.xos","kind":"app","extra":1})")),
              (CallSource{.app = u"zoom.us"_s,
                          .bundleID = u"us.zoom.xos"_s,
                          .kind = CallSource::Kind::app,
                          .site = std::nullopt,
                          .familyID = u"us.zoom.xos"_s}));
    EXPECT_EQ(CallSource::fromJson(parse(R"({"app":"Manual","bundleID":"","kind":"manual","site":null})")),
              (CallSource{.app = u"Manual"_s,
                          .bundleID = QString(),
                          .kind = CallSource::Kind::manual,
                          .site = std::nullopt,
                          .familyID = QString()}));
    const std::optional<CallSource> withSite =
        CallSource::fromJson(parse(R"({"app":"Firefox","bundleID":"firefox","kind":"browser","site":"jitsi"})"));
    ASSERT_TRUE(withSite);
    EXPECT_EQ(withSite->site, u"jitsi"_s);
}

TEST(CallSource, DecodingFailures)
{
    const struct
    {
        const char *json;
        QString why;
    } cases[] = {
        {R"({"bundleID":"x","kind":"app"})", uR"(call source key "app" is missing or not a text)"_s},
        {R"({"app":"x","bundleID":7,"kind":"app"})", uR"(call source key "bundleID" is missing or not a text)"_s},
        {R"({"app":"x","bundleID":"x"})", uR"(call source key "kind" is missing or not a text)"_s},
        {R"({"app":"x","bundleID":"x","kind":"App"})", uR"(call source kind "App" is unknown)"_s},
        {R"({"app":"x","bundleID":"x","kind":"app","site":3})", uR"(call source key "site" is not a text)"_s},
        {R"(["app"])", u"call source is not an object"_s},
    };
    for (const auto &row : cases) {
        QString why;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(row.json));
        const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        EXPECT_FALSE(CallSource::fromJson(value, &why)) << row.json;
        EXPECT_EQ(why, row.why) << row.json;
    }
}

} // namespace
