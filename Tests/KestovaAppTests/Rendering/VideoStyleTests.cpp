#include "Rendering/Color.h"
#include "Rendering/VideoStyle.h"

#include "LookCases.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoStyle, SharedCases)
{
    const QJsonArray cases = lookCases("styles");
    ASSERT_FALSE(cases.isEmpty());
    for (const QJsonValue &entry : cases) {
        const QJsonObject c = entry.toObject();
        SCOPED_TRACE(c.value(QStringLiteral("name")).toString().toStdString());
        const auto decoded = VideoStyle::decode(c.value(QStringLiteral("input")));
        if (c.value(QStringLiteral("fails")).toBool()) {
            EXPECT_FALSE(decoded);
            continue;
        }
        ASSERT_TRUE(decoded);
        const QJsonObject encoded = decoded->encode();
        EXPECT_TRUE(holds(c.value(QStringLiteral("expect")), encoded));
        for (const QJsonValue &key : c.value(QStringLiteral("absent")).toArray())
            EXPECT_FALSE(encoded.contains(key.toString())) << key.toString().toStdString();
    }
}

TEST(VideoStyle, ColorsFromHexTexts)
{
    const QJsonArray cases = lookCases("colors");
    ASSERT_FALSE(cases.isEmpty());
    for (const QJsonValue &entry : cases) {
        const QJsonObject c = entry.toObject();
        const QString text = c.value(QStringLiteral("text")).toString();
        SCOPED_TRACE(text.toStdString());
        const auto color = Color::fromHexString(text);
        const QJsonValue rgb = c.value(QStringLiteral("rgb"));
        if (rgb.isNull()) {
            EXPECT_FALSE(color);
            continue;
        }
        ASSERT_TRUE(color);
        EXPECT_EQ(color->spec(), QColor::Rgb);
        EXPECT_EQ(color->alpha(), 255);
        EXPECT_EQ((QJsonArray{color->red(), color->green(), color->blue()}), rgb.toArray());
    }
}

TEST(VideoStyle, MatchingPreset)
{
    using Preset = VideoStyle::Preset;
    VideoStyle bold;
    bold.look = QStringLiteral("teal"); // takes no part, nor do colour, pool and cold open
    bold.captions.emphasisColor = QStringLiteral("#112233");
    bold.coldOpen = false;
    bold.pool = QStringList{QStringLiteral("boxed")};
    bold.preset = QStringLiteral("minimal");
    EXPECT_EQ(bold.matchingPreset(), Preset::Bold);

    VideoStyle editorial;
    editorial.title.position = 0.1;
    editorial.captions.position = 0.78;
    editorial.captions.size = 56;
    editorial.captions.maxWords = 4;
    EXPECT_EQ(editorial.matchingPreset(), Preset::Editorial);

    VideoStyle minimal;
    minimal.title.show = false;
    minimal.captions.position = 0.82;
    minimal.captions.size = 52;
    minimal.captions.maxWords = 5;
    minimal.punchIns = minimal.backgroundBlur = minimal.introCard = false;
    EXPECT_EQ(minimal.matchingPreset(), Preset::Minimal);

    VideoStyle custom;
    custom.captions.size = 60;
    EXPECT_EQ(custom.matchingPreset(), Preset::Custom);
    custom = VideoStyle();
    custom.captions.uppercase = true;
    EXPECT_EQ(custom.matchingPreset(), Preset::Custom);
    custom = VideoStyle();
    custom.title.position = 0.12000000001; // compared exactly
    EXPECT_EQ(custom.matchingPreset(), Preset::Custom);

    EXPECT_EQ(VideoStyle::presetName(Preset::Custom), QStringLiteral("custom"));
}

} // namespace
