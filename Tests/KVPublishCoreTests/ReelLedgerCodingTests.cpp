#include "ReelLedger.h"

#include "LedgerTestSupport.h"
#include "QtPrinters.h"

#include "JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Status = ChannelPost::Status;

const QString reelKey = QStringLiteral("2025-03-14_0930/B7_pricing-story.mp4");

TEST(ReelLedgerKey, JoinsStemAndFileAsTheyAre)
{
    EXPECT_EQ(ReelLedger::key(QStringLiteral("2025-03-14_0930"), QStringLiteral("clip.mp4")),
              QStringLiteral("2025-03-14_0930/clip.mp4"));
    EXPECT_EQ(ReelLedger::key({}, QStringLiteral("clip.mp4")), QStringLiteral("/clip.mp4"));
    EXPECT_EQ(ReelLedger::maxFailures, 3);
}

TEST(ReelLedgerCoding, WritesEveryFieldSortedEscapedAndInWholeSeconds)
{
    ChannelPost scheduled{.postId = QStringLiteral("65f/1"),
                          .dueAt = at("2025-03-16T12:00:00Z"),
                          .status = Status::scheduled,
                          .reason = QStringLiteral("Buffer said no"),
                          .verified = true,
                          .createdAt = at("2025-03-14T09:31:00.999Z")};
    scheduled.videoURL = QStringLiteral("https://cdn.example/v/1.mp4");
    scheduled.videoReleased = false;
    ReelLedger ledger;
    ledger.reels.insert(reelKey, ReelEntry{
                                     .review = ReviewState::approved,
                                     .reviewedAt = at("2025-03-14T09:30:00.750Z"),
                                     .posts = {{QStringLiteral("ch-1"), scheduled}},
                                     .lastError = QStringLiteral("Rate limited"),
                                     .failures = 2,
                                     .note = QStringLiteral("Check the caption"),
                                     .rerenderingSince = at("2025-03-15T08:00:00Z"),
                                     .rerenderedAt = at("2025-03-14T10:00:00+02:00"),
                                     .channels = QStringList{QStringLiteral("ch-1"), QStringLiteral("ch-2")},
                                 });
    const QByteArray expected = R"({
  "reels" : {
    "2025-03-14_0930\/B7_pricing-story.mp4" : {
      "channels" : [
        "ch-1",
        "ch-2"
      ],
      "failures" : 2,
      "lastError" : "Rate limited",
      "note" : "Check the caption",
      "posts" : {
        "ch-1" : {
          "createdAt" : "2025-03-14T09:31:00Z",
          "dueAt" : "2025-03-16T12:00:00Z",
          "postId" : "65f\/1",
          "reason" : "Buffer said no",
          "status" : "scheduled",
          "verified" : true,
          "videoReleased" : false,
          "videoURL" : "https:\/\/cdn.example\/v\/1.mp4"
        }
      },
      "rerenderedAt" : "2025-03-14T08:00:00Z",
      "rerenderingSince" : "2025-03-15T08:00:00Z",
      "review" : "approved",
      "reviewedAt" : "2025-03-14T09:30:00Z"
    }
  }
})";
    EXPECT_EQ(ledger.encode(), expected);

    // Read back, the in-memory fractions are gone and nothing else changed.
    const ReelLedger::Decoded decoded = ReelLedger::decode(expected);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    ReelLedger whole = ledger;
    whole.reels[reelKey].reviewedAt = at("2025-03-14T09:30:00Z");
    whole.reels[reelKey].posts[QStringLiteral("ch-1")].createdAt = at("2025-03-14T09:31:00Z");
    EXPECT_EQ(decoded.ledger, whole);
}

TEST(ReelLedgerCoding, DefaultEntryAndEmptyLedgerHaveOnlyTheRequiredKeys)
{
    ReelLedger ledger;
    EXPECT_EQ(ledger.encode(), QByteArray("{\n  \"reels\" : {}\n}"));
    ledger.reels.insert(QStringLiteral("a/b.mp4"), ReelEntry());
    EXPECT_EQ(ledger.encode(), QByteArray(R"({
  "reels" : {
    "a\/b.mp4" : {
      "failures" : 0,
      "posts" : {},
      "review" : "pending"
    }
  }
})"));
}

TEST(ReelLedgerCoding, WritesWhatTheSortedJsonWriterWritesForTheSameDocument)
{
    // Keys that need escapes or sort apart by UTF-16 unit, and every kind of value.
    ReelLedger ledger;
    const QString keys[] = {QStringLiteral("b/x.mp4"),
                            QStringLiteral("a\"q/\\\t.mp4"),
                            QString::fromUtf8("a/\xf0\x9f\x98\x80.mp4"),
                            QString::fromUtf8("a/\xef\xbc\x81.mp4"),
                            QString::fromUtf8("a/\xc3\xa9.mp4"),
                            QStringLiteral("A/z.mp4")};
    qint64 failures = -1;
    for (const QString &key : keys) {
        ReelEntry entry{.review = ReviewState::rejected, .failures = failures, .note = key};
        failures = failures * -1000 + 7;
        entry.posts.insert(key,
                           ChannelPost{.dueAt = at("2025-03-16T12:00:00+05:30"), .reason = QStringLiteral("x\ny")});
        entry.posts.insert(QStringLiteral("Ch"), ChannelPost{.dueAt = at("0999-01-02T03:04:05Z"), .verified = true});
        entry.channels = QStringList{key, QString()};
        ledger.reels.insert(key, entry);
    }
    const std::optional<QByteArray> written = ledger.encode();
    ASSERT_TRUE(written);
    const QJsonDocument document = QJsonDocument::fromJson(*written);
    ASSERT_TRUE(document.isObject());
    EXPECT_EQ(*written, KVSupport::JsonWriter::write(document.object(), KVSupport::JsonWriter::prettySorted(true)));
    EXPECT_EQ(ReelLedger::decode(*written).ledger.reels.keys(), ledger.reels.keys());
}

TEST(ReelLedgerCoding, ReadsTheSameLedgerWhetherTheTextIsPlainOrNot)
{
    // Odd spacing, every simple escape, nulls, negative counts, unknown
    // members of every kind, keys in any order.
    const QByteArray members =
        " \"version\" : [1, -2, {\"k\": [true, false, null, \"s\"]}],\t\r\n \"reels\" :{\"a\\/b.mp4\":{\"review\":"
        "\"approved\" , \"failures\":12,\"posts\":{\"c\":{\"dueAt\":\"2025-03-14T10:00:00+02:00\",\"status\":"
        "\"posted\",\"verified\":false,\"videoReleased\":null,\"postId\":\"x\\\"\\\\\\/\\b\\f\\n\\r\\ty\",\"extra\":"
        "{}},\"d\":{\"verified\":true,\"status\":\"failed\",\"dueAt\":\"2025-03-15T00:00:00Z\",\"videoReleased\":"
        "true,\"reason\":\"r\",\"createdAt\":\"2025-03-14T00:00:00Z\",\"videoURL\":\"u\"}},\"note\":null,"
        "\"channels\":[\"c\" , \"d\"],\"lastError\":\"e\",\"rerenderedAt\":\"2025-03-14T10:00:00Z\",\"reviewedAt\":"
        "null,\"someday\":{}},\n \"k2\":{\"failures\":-3,\"posts\":{},\"review\":\"rejected\",\"rerenderingSince\":"
        "\"2025-03-16T01:02:03Z\"}} ";
    const ReelLedger::Decoded plain = ReelLedger::decode("{" + members + "}");
    // A character outside ASCII, in a member nobody reads, takes the
    // strict way through the same document.
    const ReelLedger::Decoded strict = ReelLedger::decode("{" + members + ", \"\xc3\xa9\": 1}");
    ASSERT_TRUE(plain.ok()) << plain.error.toStdString();
    ASSERT_TRUE(strict.ok()) << strict.error.toStdString();
    EXPECT_EQ(plain.ledger, strict.ledger);
    EXPECT_EQ(plain.ledger.reels.keys(), (QStringList{QStringLiteral("a/b.mp4"), QStringLiteral("k2")}));
    const ReelEntry entry = plain.ledger.entry(QStringLiteral("a/b.mp4"));
    EXPECT_EQ(entry.failures, 12);
    EXPECT_EQ(entry.posts.value(QStringLiteral("c")).postId, QStringLiteral("x\"\\/\b\f\n\r\ty"));
    EXPECT_EQ(entry.posts.value(QStringLiteral("c")).dueAt, at("2025-03-14T08:00:00Z"));
    EXPECT_EQ(plain.ledger.entry(QStringLiteral("k2")).failures, -3);

    // What the plain way leaves to the strict one still reads, or fails, as before.
    for (const QByteArray &other :
         {QByteArray(R"({"reels": {"\u00e9": {"failures": 1e1, "posts": {}, "review": "pending"}}})"),
          QByteArray(R"({"reels": {"a": {"failures": 1, "posts": {}, "review": "pending", "review": "approved"}}})")}) {
        const QJsonDocument document = QJsonDocument::fromJson(other);
        ASSERT_TRUE(document.isObject());
        EXPECT_EQ(ReelLedger::decode(other).ledger,
                  ReelLedger::decode(KVSupport::JsonWriter::write(document.object(), KVSupport::JsonWriter::compact()))
                      .ledger)
            << other.toStdString();
    }
}

TEST(ReelLedgerCoding, AnInvalidDateHasNoWrittenForm)
{
    ReelLedger ledger;
    ledger.reels[reelKey].posts.insert(QStringLiteral("c"), ChannelPost{}); // dueAt never set
    EXPECT_EQ(ledger.encode(), std::nullopt);
}

// A file with one well-formed entry and the row's entry (or the row's whole
// text when it starts with "!").
struct Malformed
{
    const char *name;
    const char *json;
    const char *named; // what the reason must name
};

void PrintTo(const Malformed &row, std::ostream *os)
{
    *os << row.name;
}

const char *const goodEntry =
    R"({"failures": 0, "posts": {"c": {"dueAt": "2025-03-14T10:00:00Z", "status": "draft", "verified": true}}, "review": "approved"})";

class ReelLedgerMalformed : public testing::TestWithParam<Malformed>
{
};

TEST_P(ReelLedgerMalformed, FailsTheWholeFile)
{
    const Malformed &row = GetParam();
    const QByteArray json = row.json[0] == '!' ? QByteArray(row.json + 1)
                                               : QByteArray(R"({"reels": {"good\/one.mp4": )") + goodEntry +
                                                     R"(, "bad/two.mp4": )" + row.json + "}}";
    const ReelLedger::Decoded decoded = ReelLedger::decode(json);
    EXPECT_FALSE(decoded.ok());
    EXPECT_TRUE(decoded.ledger.reels.isEmpty());
    EXPECT_TRUE(decoded.error.contains(QString::fromUtf8(row.named))) << decoded.error.toStdString();
}

#define POST(fields) R"({"failures": 0, "review": "approved", "posts": {"c": {)" fields "}}}"
#define DUE R"("dueAt": "2025-03-14T10:00:00Z")"

INSTANTIATE_TEST_SUITE_P(
    Rows, ReelLedgerMalformed,
    testing::Values(
        Malformed{"NotJson", "!{\"reels\": {", "not JSON"}, Malformed{"TopLevelList", "![]", "top level"},
        Malformed{"NoReels", "!{\"reel\": {}}", "\"reels\" is missing"},
        Malformed{"NullReels", "!{\"reels\": null}", "\"reels\" is missing"},
        Malformed{"ReelsList", "!{\"reels\": []}", "\"reels\" is not an object"},
        Malformed{"EntryNotObject", R"("approved")", "bad/two.mp4\" is not an object"},
        Malformed{"NoFailures", R"({"posts": {}, "review": "pending"})", "\"failures\" is missing"},
        Malformed{"NullFailures", R"({"failures": null, "posts": {}, "review": "pending"})", "\"failures\" is missing"},
        Malformed{"FractionalFailures", R"({"failures": 1.5, "posts": {}, "review": "pending"})",
                  "\"failures\" is not an integer"},
        Malformed{"TextFailures", R"({"failures": "0", "posts": {}, "review": "pending"})",
                  "\"failures\" is not an integer"},
        Malformed{"NoPosts", R"({"failures": 0, "review": "pending"})", "\"posts\" is missing"},
        Malformed{"PostsList", R"({"failures": 0, "posts": [], "review": "pending"})", "\"posts\" is not an object"},
        Malformed{"NoReview", R"({"failures": 0, "posts": {}})", "\"review\" is missing"},
        Malformed{"ReviewInOtherCase", R"({"failures": 0, "posts": {}, "review": "Approved"})",
                  "\"review\" is not one of"},
        Malformed{"ReviewNumber", R"({"failures": 0, "posts": {}, "review": 1})", "\"review\" is not a text"},
        Malformed{"FractionalReviewedAt",
                  R"({"failures": 0, "posts": {}, "review": "approved", "reviewedAt": "2025-03-14T09:30:00.500Z"})",
                  "\"reviewedAt\" is not a date"},
        Malformed{"DateOnlyRerendered",
                  R"({"failures": 0, "posts": {}, "review": "approved", "rerenderedAt": "2025-03-14"})",
                  "\"rerenderedAt\" is not a date"},
        Malformed{"NumberNote", R"({"failures": 0, "posts": {}, "review": "pending", "note": 5})",
                  "\"note\" is not a text"},
        Malformed{"BoolLastError", R"({"failures": 0, "posts": {}, "review": "pending", "lastError": false})",
                  "\"lastError\" is not a text"},
        Malformed{"ChannelsText", R"({"failures": 0, "posts": {}, "review": "pending", "channels": "ch-1"})",
                  "\"channels\" is not a list of texts"},
        Malformed{"ChannelsNumbers", R"({"failures": 0, "posts": {}, "review": "pending", "channels": ["a", 1]})",
                  "\"channels\" is not a list of texts"},
        Malformed{"PostNotObject", R"({"failures": 0, "posts": {"c": "draft"}, "review": "pending"})",
                  "posts › \"c\" is not an object"},
        Malformed{"PostNoVerified", POST(DUE R"(, "status": "draft")"), "\"verified\" is missing"},
        Malformed{"PostTextVerified", POST(DUE R"(, "status": "draft", "verified": "true")"),
                  "\"verified\" is not true or false"},
        Malformed{"PostNoDueAt", POST(R"("status": "draft", "verified": true)"), "\"dueAt\" is missing"},
        Malformed{"PostFractionalDueAt",
                  POST(R"("dueAt": "2025-03-14T10:00:00.5Z", "status": "draft", "verified": true)"),
                  "\"dueAt\" is not a date"},
        Malformed{"PostUnknownStatus", POST(DUE R"(, "status": "queued", "verified": true)"),
                  "\"status\" is not one of"},
        Malformed{"PostStatusInOtherCase", POST(DUE R"(, "status": "Draft", "verified": true)"),
                  "\"status\" is not one of"},
        Malformed{"PostTextReleased", POST(DUE R"(, "status": "draft", "verified": true, "videoReleased": "no")"),
                  "\"videoReleased\" is not true or false"},
        Malformed{"PostNumberCreatedAt", POST(DUE R"(, "status": "draft", "verified": true, "createdAt": 5)"),
                  "\"createdAt\" is not a date"},
        Malformed{"PostNumberId", POST(DUE R"(, "status": "draft", "verified": true, "postId": 7)"),
                  "\"postId\" is not a text"}),
    [](const testing::TestParamInfo<Malformed> &info) { return std::string(info.param.name); });

#undef POST
#undef DUE

// Entries that read, and the one canonical form each is written back in.
struct Readable
{
    const char *name;
    const char *entry;
    const char *written;
};

void PrintTo(const Readable &row, std::ostream *os)
{
    *os << row.name;
}

class ReelLedgerReadable : public testing::TestWithParam<Readable>
{
};

TEST_P(ReelLedgerReadable, ReadsAndIsWrittenInItsCanonicalForm)
{
    const Readable &row = GetParam();
    const ReelLedger::Decoded decoded =
        ReelLedger::decode(QByteArray(R"({"reels": {"a\/b.mp4": )") + row.entry + "}, \"extra\": 1}");
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.ledger.reels.keys(), QStringList{QStringLiteral("a/b.mp4")});
    const QByteArray expected = QByteArray("{\n  \"reels\" : {\n    \"a\\/b.mp4\" : ") + row.written + "\n  }\n}";
    EXPECT_EQ(decoded.ledger.encode(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReelLedgerReadable,
    testing::Values(
        Readable{"NullOptionalsAndUnknownKeysDrop",
                 R"({"failures": 0, "posts": {}, "review": "pending", "note": null, "channels": null,
                     "reviewedAt": null, "lastError": null, "rerenderingSince": null, "rerenderedAt": null,
                     "someday": {"deep": [1]}})",
                 "{\n      \"failures\" : 0,\n      \"posts\" : {},\n      \"review\" : \"pending\"\n    }"},
        Readable{"NullPostOptionalsDrop",
                 R"({"failures": 3, "review": "rejected", "posts": {"c": {"dueAt": "2025-03-14T11:00:00+01:00",
                     "status": "failed", "verified": false, "videoReleased": null, "postId": null, "reason": null,
                     "createdAt": null, "videoURL": null, "extra": "x"}}})",
                 "{\n      \"failures\" : 3,\n      \"posts\" : {\n        \"c\" : {\n          \"dueAt\" : "
                 "\"2025-03-14T10:00:00Z\",\n          \"status\" : \"failed\",\n          \"verified\" : false\n"
                 "        }\n      },\n      \"review\" : \"rejected\"\n    }"},
        Readable{"EmptyChannelListStays", R"({"failures": 0, "posts": {}, "review": "approved", "channels": []})",
                 "{\n      \"channels\" : [],\n      \"failures\" : 0,\n      \"posts\" : {},\n      \"review\" : "
                 "\"approved\"\n    }"}),
    [](const testing::TestParamInfo<Readable> &info) { return std::string(info.param.name); });

} // namespace
