#include "ColdOpenOverrides.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Map = ColdOpenOverrides::Map;

TEST(ColdOpenOverrides, DecodeKeepsOnlyBooleans)
{
    const std::pair<const char *, Map> cases[] = {
        {R"({"A":true,"B":1,"C":"true","D":null,"E":false,"F":[true],"G":0})",
         Map{{QStringLiteral("A"), true}, {QStringLiteral("E"), false}}},
        {"[true]", {}},
        {"true", {}},
        {R"("true")", {}},
        {"", {}},
        {"{", {}},
    };
    for (const auto &[bytes, expected] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(ColdOpenOverrides::decode(bytes), expected);
    }
}

TEST(ColdOpenOverrides, EncodeIsPrettySortedAndReadsBack)
{
    const Map overrides{{QStringLiteral("C"), true}, {QStringLiteral("A"), false}};
    const auto bytes = ColdOpenOverrides::encode(overrides);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray("{\n  \"A\" : false,\n  \"C\" : true\n}"));
    EXPECT_EQ(ColdOpenOverrides::decode(*bytes), overrides);
}

TEST(ColdOpenOverrides, Enabled)
{
    const Map overrides{{QStringLiteral("A"), true}, {QStringLiteral("B"), false}};
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    // No hook: never, whatever the entry and the default say.
    EXPECT_FALSE(ColdOpenOverrides::enabled(a, overrides, true, false));
    EXPECT_FALSE(ColdOpenOverrides::enabled(a, {}, true, false));
    // An empty map gives the default.
    EXPECT_TRUE(ColdOpenOverrides::enabled(a, {}, true, true));
    EXPECT_FALSE(ColdOpenOverrides::enabled(a, {}, false, true));
    // An entry wins over the default; a clip without one takes the default.
    EXPECT_TRUE(ColdOpenOverrides::enabled(a, overrides, false, true));
    EXPECT_FALSE(ColdOpenOverrides::enabled(b, overrides, true, true));
    EXPECT_TRUE(ColdOpenOverrides::enabled(c, overrides, true, true));
    EXPECT_FALSE(ColdOpenOverrides::enabled(c, overrides, false, true));
    // Ids are compared exactly.
    EXPECT_TRUE(ColdOpenOverrides::enabled(QStringLiteral("b"), overrides, true, true));
}

TEST(ColdOpenOverrides, EditingDefault)
{
    const std::pair<const char *, bool> cases[] = {
        {R"({"coldOpen":false})", false},  {R"({"coldOpen":true})", true}, {R"({"coldOpen":0})", true},
        {R"({"coldOpen":"false"})", true}, {R"({"coldOpen":null})", true}, {R"({})", true},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ColdOpenOverrides::editingDefault(QJsonDocument::fromJson(text).object()), expected);
    }
}

} // namespace
