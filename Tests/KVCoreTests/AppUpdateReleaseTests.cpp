#include "AppUpdate.h"

#include "QtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using AppUpdate::Release;

TEST(AppUpdateRelease, ManifestsAreReadStrictly)
{
    const QString digest(64, u'a');
    struct Case
    {
        const char *name;
        QByteArray json;
        std::optional<Release> expected;
    };
    const Case cases[] = {
        {"version and url only", R"({"version":"1.4","url":"https://kestova.app/k.tar.zst"})",
         Release{.version = QStringLiteral("1.4"), .url = QStringLiteral("https://kestova.app/k.tar.zst")}},
        {"every field, other keys ignored",
         R"({"version":"1.4.2","url":"u","notes":"Faster","sha256":")" + digest.toUtf8() +
             R"(","size":1234,"extra":[1]})",
         Release{.version = QStringLiteral("1.4.2"),
                 .url = QStringLiteral("u"),
                 .notes = QStringLiteral("Faster"),
                 .sha256 = digest,
                 .size = 1234}},
        {"nulls are absent", R"({"version":"1","url":"u","notes":null,"sha256":null,"size":null})",
         Release{.version = QStringLiteral("1"), .url = QStringLiteral("u")}},
        {"empty url reads", R"({"version":"1","url":""})", Release{.version = QStringLiteral("1"), .url = QString()}},
        {"the largest size", R"({"version":"1","url":"u","size":9223372036854775807})",
         Release{.version = QStringLiteral("1"), .url = QStringLiteral("u"), .size = 9223372036854775807LL}},
        {"empty version", R"({"version":"","url":"u"})", std::nullopt},
        {"size as a string", R"({"version":"1","url":"u","size":"12"})", std::nullopt},
        {"size with a fraction", R"({"version":"1","url":"u","size":1.5})", std::nullopt},
        {"size beyond 64 bits", R"({"version":"1","url":"u","size":1e20})", std::nullopt},
        {"notes as a number", R"({"version":"1","url":"u","notes":3})", std::nullopt},
        {"missing url", R"({"version":"1"})", std::nullopt},
        {"key case matters", R"({"Version":"1","url":"u"})", std::nullopt},
        {"an array", R"([{"version":"1","url":"u"}])", std::nullopt},
        {"not JSON", "version=1", std::nullopt},
        {"empty body", "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppUpdate::parseRelease(c.json), c.expected);
    }
}

// The version names the archive and the staging folder, so only a plain name
// is read.
TEST(AppUpdateRelease, VersionsThatNameFilesSafely)
{
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("1.4.0"), true},
        {QStringLiteral("v1.3"), true},
        {QStringLiteral("2.0.0-beta.1+build.7"), true},
        {QString(64, u'1'), true},
        {QString(65, u'1'), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("."), false},
        {QStringLiteral("1..2"), false},
        {QStringLiteral("-1"), false},
        {QStringLiteral("1/2"), false},
        {QStringLiteral("../../x"), false},
        {QStringLiteral("1.2\n"), false},
        {QStringLiteral(" 1.2"), false},
        {QStringLiteral("1 2"), false},
        {QStringLiteral("1.٢"), false},
    };
    for (const auto &[version, safe] : cases) {
        SCOPED_TRACE(version.toStdString());
        EXPECT_EQ(AppUpdate::isSafeVersion(version), safe);
        const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                                          {QStringLiteral("url"), QStringLiteral("u")}})
                                    .toJson();
        EXPECT_EQ(AppUpdate::parseRelease(json).has_value(), safe);
    }
}

TEST(AppUpdateRelease, WrittenOutWithoutAbsentFields)
{
    const Release bare{.version = QStringLiteral("1.4"), .url = QStringLiteral("https://kestova.app/a")};
    EXPECT_EQ(bare.toJson(), (QJsonObject{{QStringLiteral("version"), QStringLiteral("1.4")},
                                          {QStringLiteral("url"), QStringLiteral("https://kestova.app/a")}}));
    const Release full{.version = QStringLiteral("1.4"),
                       .url = QStringLiteral("u"),
                       .notes = QString(),
                       .sha256 = QString(64, u'b'),
                       .size = 5000000000LL};
    EXPECT_EQ(AppUpdate::parseRelease(QJsonDocument(full.toJson()).toJson()), full);
}

TEST(AppUpdateRelease, NewerVersions)
{
    struct Case
    {
        const char *candidate;
        const char *current;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"2", "1.9.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"v1.3", "1.2", true},
        {"v1.3", "1.3", false},
        {"1.3", "V1.3", false},
        {" 1.3 ", "1.3", false},
        {"1.3-beta", "1.3", false},
        {"1.3", "1.3-beta", false},
        {"1.x", "1.0", false},
        {"abc", "0.0.1", false},
        {"", "", false},
        {"1..2", "1.1", true},
        {"+2", "1", true},
        {"1.2\t", "1.1", false}, // a tab is not trimmed: "2\t" is no number
        {"99999999999999999999", "1", false},
        {"0.0.1", "0.0.0", true},
        {"1.0.0.1", "1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.candidate) + " vs " + c.current);
        EXPECT_EQ(AppUpdate::isNewer(QString::fromUtf8(c.candidate), QString::fromUtf8(c.current)), c.newer);
    }
}

TEST(AppUpdateRelease, DigestNormalForm)
{
    const QString digest = QStringLiteral("0123456789abcdef").repeated(4);
    EXPECT_EQ(AppUpdate::normalizedSHA256(QStringLiteral("  ") + digest.toUpper() + QStringLiteral("\n")), digest);
    EXPECT_EQ(AppUpdate::normalizedSHA256(digest.left(63)), std::nullopt);
    EXPECT_EQ(AppUpdate::normalizedSHA256(digest + u'0'), std::nullopt);
    EXPECT_EQ(AppUpdate::normalizedSHA256(digest.left(63) + u'g'), std::nullopt);
    EXPECT_EQ(AppUpdate::normalizedSHA256(QString()), std::nullopt);
    EXPECT_EQ(AppUpdate::normalizedSHA256(std::nullopt), std::nullopt);
    const Release blank{.version = QStringLiteral("1"), .url = QStringLiteral("u"), .sha256 = QStringLiteral(" ")};
    EXPECT_EQ(blank.validSHA256(), std::nullopt);
}

TEST(AppUpdateRelease, ThePinnedKeyIsAnEd25519PublicKey)
{
    EXPECT_EQ(AppUpdate::pinnedKey().size(), 32);
}

TEST(AppUpdateRelease, EveryFailureSentence)
{
    using AppUpdate::Failure;
    using Kind = Failure::Kind;
    const std::pair<Failure, const char *> cases[] = {
        {Failure::untrustedURL(QStringLiteral("https://evil.example/a")),
         "The download points at an untrusted address (https://evil.example/a). Not installing."},
        {Failure::http(404), "The download failed (HTTP 404)."},
        {Failure::mountFailed(QStringLiteral("entry 3: link leaves the folder")),
         "Couldn't open the update archive: entry 3: link leaves the folder"},
        {Failure::wrongBundleID(QStringLiteral("com.example.other")),
         "The update is a different app (com.example.other). Not installing."},
        {Failure::versionMismatch(QStringLiteral("1.4.0")),
         "The update contains version 1.4.0, not the one announced. Not installing."},
        {Failure::signatureInvalid(QStringLiteral("changed: bin/kestova")),
         "The update's code signature is invalid (changed: bin/kestova). Not installing."},
        {Failure::identityMismatch(QStringLiteral("another key")),
         "The update isn't signed by the same developer as this app (another key). Not installing."},
        {Failure::notWritable(QStringLiteral("/opt")), "Can't write to /opt. Install the update manually."},
        {Failure::stagingFailed(QStringLiteral("No space left on device")),
         "Couldn't prepare the update: No space left on device"},
        {Failure::of(Kind::MissingChecksum),
         "The update has no checksum published, so it can't be verified. Not installing."},
        {Failure::of(Kind::SizeMismatch), "The downloaded file has the wrong size. Not installing."},
        {Failure::of(Kind::ChecksumMismatch), "The downloaded file doesn't match its checksum. Not installing."},
        {Failure::of(Kind::AppNotFound), "The update archive doesn't contain the app."},
        {Failure::of(Kind::UnsignedCurrentApp),
         "This copy of the app has no stable signature, so updates can't be verified. Install manually."},
        {Failure::system(QStringLiteral("Connection refused")), "Connection refused"},
    };
    for (const auto &[failure, text] : cases)
        EXPECT_EQ(failure.description(), QString::fromUtf8(text));
    EXPECT_NE(Failure::http(404), Failure::http(500));
    EXPECT_EQ(Failure::notWritable(QStringLiteral("/a")), Failure::notWritable(QStringLiteral("/a")));
}

} // namespace
