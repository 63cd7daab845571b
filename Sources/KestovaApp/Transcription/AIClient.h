#pragma once

#include "AIError.h"
#include "AIRequest.h"
#include "Net/HttpClient.h"
#include "SocialPost.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <variant>

// The one client of the maker's AI service. Every failure comes back as an
// `AIError`. Each call blocks its thread until the exchange (or, for a
// queued search, the whole polling) ends: call it from a worker, never from
// the main thread. Calls share nothing and may run at the same time.
class AIClient
{
public:
    static constexpr std::chrono::milliseconds defaultPollInterval{30 * 1000};
    static constexpr std::chrono::milliseconds defaultBatchDeadline{7200 * 1000};
    static constexpr double momentsTimeoutSeconds = 180;
    static constexpr double pollTimeoutSeconds = 30;
    static constexpr double otherTimeoutSeconds = 120;

    struct Options
    {
        HttpClient *http = nullptr;                           // HttpClient::shared() when null
        std::optional<QString> apiURL;                        // AppConfig::shared().apiURL when absent
        std::function<QJsonObject()> auth;                    // AIClient::auth when empty
        std::function<std::optional<QString>()> writingStyle; // WritingStyle::load when empty
        std::chrono::milliseconds pollInterval = defaultPollInterval;
        std::chrono::milliseconds batchDeadline = defaultBatchDeadline;
    };

    struct Reply
    {
        int status = 0;
        QByteArray data{};
    };

    struct PostRewrite
    {
        QString hook{};
        QString body{};
        std::optional<QString> cta{};
        std::optional<QString> xVariant{};

        bool operator==(const PostRewrite &) const = default;
    };

    // A search whose caller stopped it while it waited between polls.
    struct Cancelled
    {
    };
    using MomentsResult = std::variant<QByteArray, AIError, Cancelled>;

    AIClient() = default;
    explicit AIClient(Options options);

    // The account credential fields every body starts from.
    static QJsonObject auth();

    // This copy has a usable service address; without one every call fails
    // at once with AIError::missingAddress() and sends nothing.
    bool hasAddress() const;

    // A compact JSON POST under apiURL; a status from 200 to 299 is a reply,
    // everything else an AIError.
    AIResult<Reply> post(const QStringList &path, const QJsonObject &body, double timeoutSeconds) const;

    // The clip finder's result file for `prompt`. A batch search that the
    // service queues runs `onQueued` once on the main thread, then is polled
    // every poll interval until it is done, failed or the deadline passed
    // (then it is sent again in mode now). `stop` ends the wait between polls.
    MomentsResult moments(const QString &recording, const QString &prompt, const QStringList &exclude,
                          const std::optional<QString> &instruction, AIRequest::Mode mode,
                          const std::function<void()> &onQueued = {}, std::stop_token stop = {}) const;

    AIResult<QString> style(const QString &draft, const std::optional<QString> &examples) const;
    AIResult<PostRewrite> rewritePost(const SocialPost &post, const QString &mode) const;
    AIResult<AIRequest::BrandReply> brand(const QList<AIRequest::BrandMessage> &messages,
                                          const std::optional<QJsonObject> &current) const;

    // The error of a request that got no HTTP reply, by the network layer's
    // code (mapped to the URL-loading codes the error rules know).
    static AIError transportError(const HttpClient::TransportError &error);

private:
    QJsonObject credential() const;
    std::optional<QString> writingStyle() const;

    Options m_options;
};
