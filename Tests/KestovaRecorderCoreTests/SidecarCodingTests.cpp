#include "SidecarCoding.h"

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QTimeZone plusTwo(2 * 3600);

// 2024-05-14 07:30:00.750 UTC: the fraction must be cut, not rounded.
const QDateTime started(QDate(2024, 5, 14), QTime(7, 30, 0, 750), Qt::UTC);

Sidecar newSidecar()
{
    return Sidecar{.roomCode = QString(),
                   .startedAt = started,
                   .endedAt = std::nullopt,
                   .videoDevice = QStringLiteral("Integrated Camera"),
                   .audioDevice = QStringLiteral("none"),
                   .fallbackUsed = false,
                   .interrupted = false,
                   .notes = {},
                   .source = std::nullopt,
                   .callName = std::nullopt};
}

Sidecar finishedBrowserCall()
{
    Sidecar sidecar = newSidecar();
    sidecar.endedAt = QDateTime(QDate(2024, 5, 14), QTime(8, 15, 42, 999), Qt::UTC);
    sidecar.audioDevice = QStringLiteral("Built-in \"Analog\" Stereo");
    sidecar.fallbackUsed = true;
    sidecar.notes = {QStringLiteral("continues 2024-05-14_0915.mp4 after capture failure"),
                     QStringLiteral("saved in /home/ana/Videos/Kestova")};
    sidecar.source = CallSource{.app = QStringLiteral("Google Chrome"),
                                .bundleID = QStringLiteral("com.google.Chrome"),
                                .kind = CallSource::Kind::browser,
                                .site = QStringLiteral("meet.google.com"),
                                .familyID = QStringLiteral("com.google.Chrome")};
    sidecar.callName = QStringLiteral("Google Meet \u00B7 Tue 09:30");
    return sidecar;
}

TEST(SidecarCoding, NewSidecarHasExactlyTheRequiredKeysInOrder)
{
    EXPECT_EQ(SidecarCoding::encode(newSidecar(), QTimeZone::utc()), QByteArray(R"({
  "roomCode" : "",
  "startedAt" : "2024-05-14T07:30:00Z",
  "endedAt" : null,
  "videoDevice" : "Integrated Camera",
  "audioDevice" : "none",
  "fallbackUsed" : false,
  "interrupted" : false,
  "notes" : []
})"));
}

TEST(SidecarCoding, FullSidecarInOrderWithLocalOffsetAndPlainSlashes)
{
    EXPECT_EQ(SidecarCoding::encode(finishedBrowserCall(), plusTwo), QByteArray(R"({
  "roomCode" : "",
  "startedAt" : "2024-05-14T09:30:00+02:00",
  "endedAt" : "2024-05-14T10:15:42+02:00",
  "videoDevice" : "Integrated Camera",
  "audioDevice" : "Built-in \"Analog\" Stereo",
  "fallbackUsed" : true,
  "interrupted" : false,
  "notes" : [
    "continues 2024-05-14_0915.mp4 after capture failure",
    "saved in /home/ana/Videos/Kestova"
  ],
  "source" : {
    "app" : "Google Chrome",
    "bundleID" : "com.google.Chrome",
    "kind" : "browser",
    "site" : "meet.google.com"
  },
  "callName" : "Google Meet · Tue 09:30"
})"));
}

TEST(SidecarCoding, SourceWithoutSiteHasThreeKeys)
{
    Sidecar sidecar = newSidecar();
    sidecar.source = CallSource{.app = QStringLiteral("zoom.us"),
                                .bundleID = QStringLiteral("us.zoom.Zoom"),
                                .kind = CallSource::Kind::app,
                                .site = std::nullopt,
                                .familyID = QStringLiteral("zoom")};
    const QJsonObject source = QJsonDocument::fromJson(SidecarCoding::encode(sidecar, plusTwo))
                                   .object()
                                   .value(QStringLiteral("source"))
                                   .toObject();
    EXPECT_EQ(source.keys(), (QStringList{QStringLiteral("app"), QStringLiteral("bundleID"), QStringLiteral("kind")}));
}

TEST(SidecarCoding, RoundTripKeepsWholeSecondsAndTakesFamilyFromBundle)
{
    const auto decoded = SidecarCoding::decode(SidecarCoding::encode(finishedBrowserCall(), plusTwo));
    ASSERT_TRUE(std::holds_alternative<Sidecar>(decoded)) << std::get<SidecarError>(decoded).description.toStdString();
    const Sidecar &sidecar = std::get<Sidecar>(decoded);

    Sidecar expected = finishedBrowserCall();
    expected.startedAt = QDateTime(QDate(2024, 5, 14), QTime(7, 30), Qt::UTC);
    expected.endedAt = QDateTime(QDate(2024, 5, 14), QTime(8, 15, 42), Qt::UTC);
    EXPECT_EQ(sidecar, expected);
    EXPECT_EQ(sidecar.startedAt.toUTC(), QDateTime(QDate(2024, 5, 14), QTime(7, 30), Qt::UTC));
}

// A valid recorder sidecar as another writer might produce it: keys out of
// order and one the recorder does not know.
QJsonObject validObject()
{
    return QJsonObject{
        {QStringLiteral("notes"), QJsonArray{QStringLiteral("a")}},
        {QStringLiteral("startedAt"), QStringLiteral("2024-05-14T09:30:00+02:00")},
        {QStringLiteral("roomCode"), QStringLiteral("")},
        {QStringLiteral("videoDevice"), QStringLiteral("cam")},
        {QStringLiteral("audioDevice"), QStringLiteral("mic")},
        {QStringLiteral("fallbackUsed"), false},
        {QStringLiteral("interrupted"), true},
        {QStringLiteral("imported"), true},
        {QStringLiteral("source"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("other")},
                                               {QStringLiteral("app"), QStringLiteral("obs")},
                                               {QStringLiteral("bundleID"), QStringLiteral("com.obsproject.Studio")}}},
    };
}

QByteArray bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(SidecarCoding, DecodesAnyKeyOrderAndReadsNullAsAbsent)
{
    QJsonObject object = validObject();
    object.insert(QStringLiteral("endedAt"), QJsonValue::Null);
    object.insert(QStringLiteral("callName"), QJsonValue::Null);
    QJsonObject source = object.value(QStringLiteral("source")).toObject();
    source.insert(QStringLiteral("site"), QJsonValue::Null);
    object.insert(QStringLiteral("source"), source);

    for (const QByteArray &data : {bytes(validObject()), bytes(object)}) {
        const auto decoded = SidecarCoding::decode(data);
        ASSERT_TRUE(std::holds_alternative<Sidecar>(decoded)) << data.toStdString();
        const Sidecar &sidecar = std::get<Sidecar>(decoded);
        EXPECT_FALSE(sidecar.endedAt.has_value());
        EXPECT_FALSE(sidecar.callName.has_value());
        EXPECT_TRUE(sidecar.interrupted);
        EXPECT_EQ(sidecar.notes, QStringList{QStringLiteral("a")});
        EXPECT_EQ(sidecar.startedAt, QDateTime(QDate(2024, 5, 14), QTime(7, 30), Qt::UTC));
        ASSERT_TRUE(sidecar.source.has_value());
        EXPECT_EQ(sidecar.source->kind, CallSource::Kind::other);
        EXPECT_EQ(sidecar.source->familyID, QStringLiteral("com.obsproject.Studio"));
        EXPECT_FALSE(sidecar.source->site.has_value());
    }
}

struct FailureCase
{
    const char *name;
    std::function<QByteArray()> data;
    SidecarError::Kind kind;
    const char *codingPath;
    std::optional<QString> description;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class SidecarCodingFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(SidecarCodingFailure, FailsTheWholeDecode)
{
    const FailureCase &c = GetParam();
    const auto decoded = SidecarCoding::decode(c.data());
    ASSERT_TRUE(std::holds_alternative<SidecarError>(decoded));
    const SidecarError &error = std::get<SidecarError>(decoded);
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.codingPath, QString::fromLatin1(c.codingPath));
    if (c.description) {
        EXPECT_EQ(error.description, *c.description);
    }
}

std::function<QByteArray()> without(const char *key)
{
    return [key] {
        QJsonObject object = validObject();
        object.remove(QString::fromLatin1(key));
        return bytes(object);
    };
}

std::function<QByteArray()> with(const char *key, const QJsonValue &value)
{
    return [key, value] {
        QJsonObject object = validObject();
        object.insert(QString::fromLatin1(key), value);
        return bytes(object);
    };
}

std::function<QByteArray()> withSource(const char *key, const QJsonValue &value)
{
    return [key, value] {
        QJsonObject object = validObject();
        QJsonObject source = object.value(QStringLiteral("source")).toObject();
        if (value.isUndefined())
            source.remove(QString::fromLatin1(key));
        else
            source.insert(QString::fromLatin1(key), value);
        object.insert(QStringLiteral("source"), source);
        return bytes(object);
    };
}

using Kind = SidecarError::Kind;

INSTANTIATE_TEST_SUITE_P(
    Table, SidecarCodingFailure,
    testing::Values(
        FailureCase{"not_json", [] { return QByteArray("{\"roomCode\": "); }, Kind::notJSON, "", std::nullopt},
        FailureCase{"not_an_object", [] { return QByteArray("[]"); }, Kind::typeMismatch, "", std::nullopt},
        FailureCase{"no_room_code", without("roomCode"), Kind::keyNotFound, "roomCode", std::nullopt},
        FailureCase{"no_started_at", without("startedAt"), Kind::keyNotFound, "startedAt", std::nullopt},
        FailureCase{"no_video_device", without("videoDevice"), Kind::keyNotFound, "videoDevice", std::nullopt},
        FailureCase{"no_audio_device", without("audioDevice"), Kind::keyNotFound, "audioDevice", std::nullopt},
        FailureCase{"no_fallback_used", without("fallbackUsed"), Kind::keyNotFound, "fallbackUsed", std::nullopt},
        FailureCase{"no_interrupted", without("interrupted"), Kind::keyNotFound, "interrupted", std::nullopt},
        FailureCase{"no_notes", without("notes"), Kind::keyNotFound, "notes", std::nullopt},
        FailureCase{"null_room_code", with("roomCode", QJsonValue::Null), Kind::typeMismatch, "roomCode", std::nullopt},
        FailureCase{"flag_as_text", with("fallbackUsed", QStringLiteral("yes")), Kind::typeMismatch, "fallbackUsed",
                    std::nullopt},
        FailureCase{"note_not_text", with("notes", QJsonArray{QStringLiteral("a"), 5}), Kind::typeMismatch, "notes[1]",
                    std::nullopt},
        FailureCase{"call_name_number", with("callName", 5), Kind::typeMismatch, "callName", std::nullopt},
        FailureCase{"fractional_seconds", with("startedAt", QStringLiteral("2024-05-14T09:30:00.123+02:00")),
                    Kind::dataCorrupted, "startedAt",
                    QStringLiteral("Not an ISO8601 internet date-time: 2024-05-14T09:30:00.123+02:00")},
        FailureCase{"no_zone", with("endedAt", QStringLiteral("2024-05-14T09:30:00")), Kind::dataCorrupted, "endedAt",
                    QStringLiteral("Not an ISO8601 internet date-time: 2024-05-14T09:30:00")},
        FailureCase{"date_as_number", with("endedAt", 1715671800), Kind::typeMismatch, "endedAt", std::nullopt},
        FailureCase{"unknown_kind", withSource("kind", QStringLiteral("phone")), Kind::dataCorrupted, "source",
                    std::nullopt},
        FailureCase{"source_without_bundle", withSource("bundleID", QJsonValue::Undefined), Kind::dataCorrupted,
                    "source", std::nullopt},
        FailureCase{"source_not_object", with("source", QStringLiteral("zoom")), Kind::typeMismatch, "source",
                    std::nullopt}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace
