#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace KVSupport;

TEST(JsonWriter, PrettySortedWithNestedContainers)
{
    const QJsonObject object{{QStringLiteral("b"), QJsonArray{1, 2.5}},
                             {QStringLiteral("a"), QJsonObject{{QStringLiteral("z"), true}, {QStringLiteral("y"), QJsonValue()}}},
                             {QStringLiteral("c"), QJsonArray{}},
                             {QStringLiteral("d"), QJsonObject{}}};
    EXPECT_EQ(JsonWriter::write(object, JsonWriter::prettySorted()),
              QByteArray("{\n  \"a\" : {\n    \"y\" : null,\n    \"z\" : true\n  },\n  \"b\" : [\n    1,\n    2.5\n  ],\n"
                         "  \"c\" : [],\n  \"d\" : {}\n}"));
}

TEST(JsonWriter, GivenKeyOrderAppliesAtEveryDepthThenSorted)
{
    const QJsonObject object{{QStringLiteral("x"), 1},
                             {QStringLiteral("second"), QJsonObject{{QStringLiteral("b"), 1}, {QStringLiteral("first"), 2}}},
                             {QStringLiteral("first"), 3}};
    JsonWriter::Options options = JsonWriter::compact();
    options.keyOrder = {QStringLiteral("first"), QStringLiteral("second")};
    EXPECT_EQ(JsonWriter::write(object, options), QByteArray(R"({"first":3,"second":{"first":2,"b":1},"x":1})"));
}

TEST(JsonWriter, EscapesAsFoundationDoes)
{
    const QString text = QStringLiteral("a/b \"q\" \\ \n\t\x01 é 😀");
    EXPECT_EQ(JsonWriter::quote(text, false), QByteArray("\"a/b \\\"q\\\" \\\\ \\n\\t\\u0001 é 😀\"").replace("é", QStringLiteral("é").toUtf8()));
    EXPECT_EQ(JsonWriter::quote(QStringLiteral("https://x/y"), true), QByteArray(R"("https:\/\/x\/y")"));
    // Escapes after the first character that is not ASCII, and appended.
    QByteArray out("[");
    JsonWriter::appendQuoted(out, QStringLiteral("\u00e9/\"\x1f"), true);
    EXPECT_EQ(out, QByteArray("[\"\xc3\xa9\\/\\\"\\u001f\""));
}

TEST(JsonWriter, SortsKeysByCodeUnits)
{
    const QJsonObject object{{QStringLiteral("b"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("a"), 3}};
    EXPECT_EQ(JsonWriter::write(object, JsonWriter::compact()), QByteArray(R"({"B":2,"a":3,"b":1})"));
}
