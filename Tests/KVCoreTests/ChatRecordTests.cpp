#include "ChatRecord.h"

#include "QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QDateTime utc(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 3, 5), QTime(hour, minute, second), Qt::UTC);
}

// What is readable reads back the same once written; a warning's failure
// that can't be taken whole reads as absent, the rest of the file kept.
TEST(ChatRecord, ReadingTakesWholeRecordsOnly)
{
    const AIError unreadable{AIError::Kind::Other, QStringLiteral("reply without a clip list: <html>")};
    const struct
    {
        const char *name;
        const char *json;
        bool readable;
        std::optional<AIError> failure{};
    } cases[] = {
        {"empty chat", R"({"messages": []})", true},
        {"no messages", R"({"sessionID": "s"})", false},
        {"messages not a list", R"({"messages": {}})", false},
        {"not an object", R"([])", false},
        {"not JSON", R"({"messages": [)", false},
        {"full message",
         R"({"messages": [{"role": "user", "text": "hi", "date": "2026-03-05T14:07:09Z", "note": "n"}]})", true},
        {"null note and session", R"({"messages": [{"role": "user", "text": "hi", "date": "2026-03-05T14:07:09Z",
          "note": null}], "sessionID": null, "inFlight": null})",
         true},
        {"offset date", R"({"messages": [{"role": "user", "text": "hi", "date": "2026-03-05T16:07:09+02:00"}]})", true},
        {"unknown keys",
         R"({"messages": [{"role": "user", "text": "hi", "date": "2026-03-05T14:07:09Z", "x": 1}], "y": 2})", true},
        {"message without role", R"({"messages": [{"text": "hi", "date": "2026-03-05T14:07:09Z"}]})", false},
        {"message without text", R"({"messages": [{"role": "user", "date": "2026-03-05T14:07:09Z"}]})", false},
        {"message without date", R"({"messages": [{"role": "user", "text": "hi"}]})", false},
        {"fractional seconds", R"({"messages": [{"role": "user", "text": "hi", "date": "2026-03-05T14:07:09.5Z"}]})",
         false},
        {"date without zone", R"({"messages": [{"role": "user", "text": "hi", "date": "2026-03-05T14:07:09"}]})",
         false},
        {"number as text", R"({"messages": [{"role": "user", "text": 4, "date": "2026-03-05T14:07:09Z"}]})", false},
        {"note of wrong type", R"({"messages": [{"role": "user", "text": "hi", "date": "2026-03-05T14:07:09Z",
          "note": 1}]})",
         false},
        {"one bad message of two", R"({"messages": [{"role": "user", "text": "a", "date": "2026-03-05T14:07:09Z"},
          {"role": "user"}]})",
         false},
        {"in flight", R"({"messages": [], "inFlight": {"startedAt": "2026-03-05T14:07:09Z", "sessionID": "s"}})", true},
        {"in flight without start", R"({"messages": [], "inFlight": {"sessionID": "s"}})", false},
        {"in flight not an object", R"({"messages": [], "inFlight": true})", false},
        {"warning with its failure", R"({"messages": [{"role": "assistant", "text": "w",
          "date": "2026-03-05T14:07:09Z", "failure": {"kind": "other", "details": "reply without a clip list: <html>"}}]})",
         true, unreadable},
        {"null failure", R"({"messages": [{"role": "assistant", "text": "w", "date": "2026-03-05T14:07:09Z",
          "failure": null}]})",
         true},
        {"failure not an object", R"({"messages": [{"role": "assistant", "text": "w", "date": "2026-03-05T14:07:09Z",
          "failure": "other"}]})",
         true},
        {"failure of an unknown kind", R"({"messages": [{"role": "assistant", "text": "w",
          "date": "2026-03-05T14:07:09Z", "failure": {"kind": "toolarge", "details": "d"}}]})",
         true},
        {"failure without details", R"({"messages": [{"role": "assistant", "text": "w",
          "date": "2026-03-05T14:07:09Z", "failure": {"kind": "other", "details": 5}}]})",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ChatRecord> record = ChatRecord::decode(QByteArray(c.json));
        ASSERT_EQ(record.has_value(), c.readable);
        if (!record)
            continue;
        EXPECT_EQ(ChatRecord::decode(record->encode()), record) << "written and read again";
        if (!record->messages.isEmpty()) {
            EXPECT_EQ(record->messages.constFirst().failure, c.failure);
        }
    }
}

TEST(ChatRecord, DecodesEveryField)
{
    const auto record = ChatRecord::decode(
        R"({"messages": [{"role": "assistant", "text": "found 3", "date": "2026-03-05T16:07:09+02:00", "note": "n"}],
            "sessionID": "abc", "inFlight": {"startedAt": "2026-03-05T14:08:00Z"}})");
    ASSERT_TRUE(record);
    const ChatRecord expected{.messages = {{.role = QStringLiteral("assistant"),
                                            .text = QStringLiteral("found 3"),
                                            .date = utc(14, 7, 9),
                                            .note = QStringLiteral("n")}},
                              .sessionID = QStringLiteral("abc"),
                              .inFlight = ChatRecord::InFlight{.startedAt = utc(14, 8, 0)}};
    EXPECT_EQ(*record, expected);
    EXPECT_FALSE(ChatRecord::decode(R"({"messages": []})")->inFlight);
}

TEST(ChatRecord, WritesSortedKeysUtcDatesAndLeavesOutWhatIsAbsent)
{
    const ChatRecord plain{
        .messages = {{.role = QStringLiteral("user"),
                      .text = QStringLiteral("a/b"),
                      .date = QDateTime(QDate(2026, 3, 5), QTime(16, 7, 9, 900), QTimeZone(2 * 3600))}}};
    EXPECT_EQ(plain.encode(), QByteArray(R"({
  "messages" : [
    {
      "date" : "2026-03-05T14:07:09Z",
      "role" : "user",
      "text" : "a/b"
    }
  ]
})"));

    const ChatRecord full{.messages = {{.role = QStringLiteral("assistant"),
                                        .text = QStringLiteral("w"),
                                        .date = utc(1, 2, 3),
                                        .failure = AIError{AIError::Kind::Server, QStringLiteral("HTTP 503 ")}}},
                          .sessionID = QStringLiteral("s1"),
                          .inFlight =
                              ChatRecord::InFlight{.startedAt = utc(1, 2, 3), .sessionID = QStringLiteral("s2")}};
    const QByteArray bytes = full.encode();
    EXPECT_LT(bytes.indexOf("inFlight"), bytes.indexOf("messages"));
    EXPECT_LT(bytes.indexOf("messages"), bytes.indexOf("\"sessionID\" : \"s1\""));
    EXPECT_TRUE(bytes.contains(R"("failure" : {
        "details" : "HTTP 503 ",
        "kind" : "server"
      },
      "role")"))
        << bytes.toStdString();
    EXPECT_EQ(ChatRecord::decode(bytes), full);
}

} // namespace
