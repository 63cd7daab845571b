#include "AIError.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

using Kind = AIError::Kind;

TEST(AIError, StatusesMapToKinds)
{
    struct Case
    {
        int status;
        std::optional<Kind> kind;
    };
    const Case cases[] = {
        {200, std::nullopt}, {204, std::nullopt}, {299, std::nullopt}, {202, std::nullopt}, {199, Kind::Other},
        {300, Kind::Other},  {404, Kind::Other},  {400, Kind::Other},  {600, Kind::Other},  {413, Kind::TooLarge},
        {429, Kind::Server}, {500, Kind::Server}, {503, Kind::Server}, {599, Kind::Server}, {0, Kind::Offline},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const std::optional<AIError> error = AIError::fromStatus(c.status, "{\"error\":\"x\"}");
        ASSERT_EQ(error.has_value(), c.kind.has_value());
        if (error) {
            EXPECT_EQ(error->kind, *c.kind);
        }
    }
    // The body never changes the kind.
    EXPECT_EQ(AIError::fromStatus(503, "not json")->kind, Kind::Server);
    EXPECT_EQ(AIError::fromStatus(404, "[1,2]")->kind, Kind::Other);
}

TEST(AIError, DetailsCarryTheFirst2000BytesOfTheBody)
{
    EXPECT_EQ(AIError::fromStatus(503, {})->details, QStringLiteral("HTTP 503 "));

    const QByteArray long5000(5000, 'a');
    EXPECT_EQ(AIError::fromStatus(500, long5000)->details, QStringLiteral("HTTP 500 ") + QString(2000, u'a'));

    // "é" is two bytes: the 2000th byte is the first half of one.
    const QByteArray cut = QByteArray(1999, 'b') + "\xC3\xA9" + "tail";
    const QString details = AIError::fromStatus(400, cut)->details;
    EXPECT_EQ(details, QStringLiteral("HTTP 400 ") + QString(1999, u'b') + QChar(0xFFFD));

    // Invalid bytes inside are replaced too.
    EXPECT_EQ(AIError::fromStatus(429, "a\xFFz")->details, QStringLiteral("HTTP 429 a") + QChar(0xFFFD) + u'z');
}

TEST(AIError, URLCodes)
{
    for (int code : {-1009, -1005, -1003, -1004, -1006, -1020, -1018}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(AIError::fromURLErrorCode(code, QStringLiteral("x")).kind, Kind::Offline);
    }
    for (int code : {-1001, -999, -1200, 0}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(AIError::fromURLErrorCode(code, QStringLiteral("x")).kind, Kind::Server);
    }
    EXPECT_EQ(
        AIError::fromURLErrorCode(-1009, QStringLiteral("The Internet connection appears to be offline.")),
        (AIError{Kind::Offline, QStringLiteral("URLError -1009 The Internet connection appears to be offline.")}));
}

TEST(AIError, TextsPoliciesAndRawValues)
{
    const AIError offline{Kind::Offline, {}};
    EXPECT_EQ(offline.errorDescription(),
              QStringLiteral("No internet connection. Finding reels needs the internet. Check your Wi-Fi, then press "
                             "Try again."));
    EXPECT_EQ((AIError{Kind::Server, {}}).explanation(),
              QStringLiteral("Our server couldn't finish the search. Nothing is wrong on your computer. Try again in a "
                             "minute."));
    EXPECT_EQ((AIError{Kind::TooLarge, {}}).title(), QStringLiteral("This call is too long to search"));
    EXPECT_EQ((AIError{Kind::Other, {}}).title(), QStringLiteral("Reel search hit a problem"));

    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Case
    {
        Kind kind;
        const char16_t *raw;
        bool pauses;
        std::optional<int> delay;
    };
    const Case cases[] = {
        {Kind::Offline, u"offline", true, 120},
        {Kind::Server, u"server", true, 300},
        {Kind::TooLarge, u"tooLarge", false, std::nullopt},
        {Kind::Other, u"other", false, std::nullopt},
    };
    for (const Case &c : cases) {
        const AIError error{c.kind, {}};
        EXPECT_EQ(AIError::rawValue(c.kind), QString::fromUtf16(c.raw));
        EXPECT_EQ(AIError::kindFromRaw(QString::fromUtf16(c.raw)), c.kind);
        EXPECT_EQ(error.pausesAI(), c.pauses);
        EXPECT_EQ(error.autoRetryDelay(now), c.delay);
        EXPECT_EQ(error.autoRetryDelay(QDateTime()), c.delay);
    }
    EXPECT_EQ(AIError::kindFromRaw(QStringLiteral("toolarge")), std::nullopt);
    EXPECT_EQ(AIError::kindFromRaw(QStringLiteral("Offline")), std::nullopt);
}

// A request with no service address: a `server` error in logs and rules,
// told as itself by every use of the service in one sentence that names
// config.json's "apiURL", never as a busy server.
TEST(AIError, AMissingAddressIsToldAsItselfByEachUse)
{
    const AIError missing = AIError::missingAddress();
    EXPECT_EQ(AIError::rawValue(missing.kind), QStringLiteral("server"));
    EXPECT_EQ(missing.details, QStringLiteral("no API URL configured"));
    EXPECT_TRUE(missing.pausesAI());
    EXPECT_NE(missing, (AIError{Kind::Server, QStringLiteral("no API URL configured")}));

    using Use = AIError::Use;
    const struct
    {
        Use use;
        const char16_t *text;
    } uses[] = {
        {Use::ReelSearch, u"Discovering content needs the Kestova service, and this copy of Kestova has no address for "
                          u"it (\"apiURL\" in the bundle's config.json)."},
        {Use::PostRewrite, u"Rewriting a post needs the Kestova service, and this copy of Kestova has no address for "
                           u"it (\"apiURL\" in the bundle's config.json)."},
        {Use::BrandInterview, u"The brand interview needs the Kestova service, and this copy of Kestova has no "
                              u"address for it (\"apiURL\" in the bundle's config.json)."},
        {Use::BrandInterviewOpening, u"The brand interview needs the Kestova service, and this copy of Kestova "
                                     u"has no address for it (\"apiURL\" in the bundle's config.json)."},
        {Use::WritingStyle, u"Rewriting your writing style needs the Kestova service, and this copy of Kestova has "
                            u"no address for it (\"apiURL\" in the bundle's config.json)."},
    };
    for (const auto &use : uses) {
        SCOPED_TRACE(int(use.use));
        const QString text = QString::fromUtf16(use.text);
        EXPECT_EQ(missing.errorDescription(use.use), text);
        EXPECT_EQ(missing.explanation(use.use), text);
        EXPECT_EQ(missing.title(use.use), QStringLiteral("Not connected to the Kestova service"));
        EXPECT_FALSE(text.contains(QStringLiteral("minute")));
    }
    // The run banner and the chat note speak of the reel search by default.
    EXPECT_EQ(missing.errorDescription(), missing.errorDescription(Use::ReelSearch));
}

// Every use tells every kind of failure in its own words, and names only the
// buttons of the place that shows them: the reel search's problem banner,
// the post card, the brand interview, the writing style card.
TEST(AIError, EachUseTellsEachFailureWithItsOwnControls)
{
    using Use = AIError::Use;
    const QStringList everyControl = {u"Try again"_s,       u"Copy details"_s,
                                      u"Rewrite with AI"_s, u"Edit"_s,
                                      u"Start over"_s,      u"Approve"_s,
                                      u"Reject"_s,          u"Save"_s,
                                      u"Edit brand.md"_s,   u"Discover more content"_s};
    const struct
    {
        Use use;
        QStringList controls;
        // Words of another use's subject its texts never use.
        QStringList foreign;
    } uses[] = {
        {Use::ReelSearch, {u"Try again"_s, u"Copy details"_s}, {u"post"_s, u"interview"_s, u"style"_s}},
        {Use::PostRewrite,
         {u"Rewrite with AI"_s, u"Edit"_s, u"Approve"_s, u"Reject"_s},
         {u"search"_s, u"reel"_s, u"interview"_s, u"style"_s}},
        {Use::BrandInterview, {u"Start over"_s, u"Edit brand.md"_s}, {u"search"_s, u"reel"_s, u"post"_s}},
        // Before the first question there is no answer to type again.
        {Use::BrandInterviewOpening,
         {u"Start over"_s, u"Edit brand.md"_s},
         {u"search"_s, u"reel"_s, u"post"_s, u"answer"_s, u"type"_s}},
        {Use::WritingStyle, {u"Rewrite with AI"_s, u"Save"_s}, {u"search"_s, u"reel"_s, u"interview"_s, u"call"_s}},
    };
    for (Kind kind : {Kind::Offline, Kind::Server, Kind::TooLarge, Kind::Other}) {
        const AIError error{kind, {}};
        QStringList explanations;
        for (const auto &use : uses) {
            SCOPED_TRACE(AIError::rawValue(kind).toStdString() + " / use " + std::to_string(int(use.use)));
            const QString title = error.title(use.use);
            const QString explanation = error.explanation(use.use);
            EXPECT_FALSE(title.isEmpty());
            EXPECT_FALSE(explanation.isEmpty());
            EXPECT_EQ(error.errorDescription(use.use), title + u". "_s + explanation);
            EXPECT_FALSE(explanations.contains(explanation)) << explanation.toStdString();
            explanations << explanation;
            for (const QString &control : everyControl) {
                if (use.controls.contains(control))
                    continue;
                const QRegularExpression named(u"\\b"_s + QRegularExpression::escape(control) + u"\\b"_s);
                EXPECT_FALSE(title.contains(named)) << title.toStdString() << " names " << control.toStdString();
                EXPECT_FALSE(explanation.contains(named))
                    << explanation.toStdString() << " names " << control.toStdString();
            }
            for (const QString &word : use.foreign) {
                EXPECT_FALSE((title + u' ' + explanation).contains(word, Qt::CaseInsensitive))
                    << (title + u' ' + explanation).toStdString() << " speaks of " << word.toStdString();
            }
        }
    }
    EXPECT_EQ((AIError{Kind::Other, {}}).errorDescription(Use::PostRewrite),
              u"Rewriting the post hit a problem. Something went wrong while rewriting the post, and it is "
              u"unchanged. Choose Rewrite with AI again. If it keeps happening, contact support."_s);
    EXPECT_EQ((AIError{Kind::Server, {}}).errorDescription(Use::BrandInterview),
              u"The brand interview is busy right now. Our server couldn't answer. Nothing is wrong on your "
              u"computer. Type your answer again in a minute."_s);
    // The run banner and the chat notes speak of the reel search by default.
    EXPECT_EQ((AIError{Kind::Other, {}}).errorDescription(),
              (AIError{Kind::Other, {}}).errorDescription(Use::ReelSearch));
}

} // namespace
