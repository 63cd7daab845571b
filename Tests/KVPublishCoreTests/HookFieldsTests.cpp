#include "HookFields.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QJsonValue json(const char *text)
{
    // Wrapped so that bare values (numbers, null) parse too.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

struct ClipCase
{
    const char *name;
    const char *clip;
    HookFields expected;
};

TEST(HookFields, ClipDecoding)
{
    using Kind = HookFields::Kind;
    const QString a = QStringLiteral("A");
    const ClipCase cases[] = {
        {"full clip",
         R"({"id":"A","hookLine":"  Why now?\n","hookType":"question","spec":{"hook":[12.5,14.0]}})",
         {a, QStringLiteral("Why now?"), Kind::Question, std::pair{12.5, 14.0}}},
        {"blank line falls back to the render entry's line",
         R"({"id":"A","hookLine":" \n ","spec":{"hookLine":"\tFrom entry \n"}})",
         {a, QStringLiteral("From entry"), {}, {}}},
        {"blank line without a render entry line", R"({"id":"A","hookLine":" \n"})", {a, {}, {}, {}}},
        {"line that is not text falls back",
         R"({"id":"A","hookLine":5,"spec":{"hookLine":"S"}})",
         {a, QStringLiteral("S"), {}, {}}},
        {"type in capitals", R"({"id":"A","hookType":"BELIEF"})", {a, {}, Kind::Belief, {}}},
        {"type mixed case", R"({"id":"A","hookType":"Statement"})", {a, {}, Kind::Statement, {}}},
        {"another word", R"({"id":"A","hookType":"claim"})", {a, {}, {}, {}}},
        {"type as a number", R"({"id":"A","hookType":3})", {a, {}, {}, {}}},
        {"type inside spec ignored", R"({"id":"A","spec":{"hookType":"belief"}})", {a, {}, {}, {}}},
        {"reversed range", R"({"id":"A","spec":{"hook":[14.0,12.5]}})", {a, {}, {}, {}}},
        {"empty range", R"({"id":"A","spec":{"hook":[12.5,12.5]}})", {a, {}, {}, {}}},
        {"one bound", R"({"id":"A","spec":{"hook":[12.5]}})", {a, {}, {}, {}}},
        {"three bounds", R"({"id":"A","spec":{"hook":[1,2,3]}})", {a, {}, {}, {}}},
        {"bounds as texts", R"({"id":"A","spec":{"hook":["1","2"]}})", {a, {}, {}, {}}},
        {"top-level hook ignored", R"({"id":"A","hook":[1,2]})", {a, {}, {}, {}}},
        {"spec not an object", R"({"id":"A","spec":[1,2]})", {a, {}, {}, {}}},
        {"id as a number", R"({"id":7,"hookLine":"L"})", {{}, QStringLiteral("L"), {}, {}}},
        {"a number", "3", {}},
        {"null", "null", {}},
        {"a list", "[1]", {}},
        {"a text", R"("A")", {}},
    };
    for (const ClipCase &c : cases) {
        SCOPED_TRACE(c.name);
        const HookFields fields = HookFields::fromClip(json(c.clip));
        EXPECT_EQ(fields, c.expected);
        EXPECT_EQ(fields.hasHook(), c.expected.range.has_value());
    }
}

TEST(HookFields, ByIDKeepsTheLaterDuplicateAndCase)
{
    const auto hooks = HookFields::byID(R"({"clips":[
        {"id":"A","hookLine":"first"},
        {"hookLine":"no id"},
        7,
        {"id":"a","hookLine":"lower"},
        {"id":"A","hookLine":"second"}
    ], "other": true})");
    ASSERT_EQ(hooks.size(), 2);
    EXPECT_EQ(hooks.value(QStringLiteral("A")).line, QStringLiteral("second"));
    EXPECT_EQ(hooks.value(QStringLiteral("a")).line, QStringLiteral("lower"));
}

TEST(HookFields, ByIDOfAnythingButAShortlistIsEmpty)
{
    for (const char *bytes : {R"({"recording":"x"})", R"({"clips":{"id":"A"}})", "not json", "[]", ""}) {
        SCOPED_TRACE(bytes);
        EXPECT_TRUE(HookFields::byID(bytes).isEmpty());
    }
}

TEST(HookFields, KindLabelsAndExactRawValues)
{
    EXPECT_EQ(HookFields::label(HookFields::Kind::Question), QStringLiteral("Question"));
    EXPECT_EQ(HookFields::label(HookFields::Kind::Belief), QStringLiteral("Belief"));
    EXPECT_EQ(HookFields::kindFromRaw(QStringLiteral("statement")), HookFields::Kind::Statement);
    EXPECT_EQ(HookFields::kindFromRaw(QStringLiteral("Statement")), std::nullopt);
}

} // namespace
