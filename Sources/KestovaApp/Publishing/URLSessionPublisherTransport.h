#pragma once

#include "Net/HttpClient.h"
#include "Net/Keychain.h"
#include "Publishing/PublisherTransport.h"
#include "Publishing/PublishingEndpoints.h"
#include "State/AppConfig.h"

#include "RemotePost.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The live publisher transport: Buffer's GraphQL writes with the key from
// the vault (read anew for every call), and media hosting on the maker's
// upload service or, without an API address, the temporary file host.
// A small value; copies share the client and the vault.
class URLSessionPublisherTransport final : public PublisherTransport
{
public:
    explicit URLSessionPublisherTransport(HttpClient &session = HttpClient::shared(),
                                          Keychain &vault = Keychain::shared(), AppConfig config = AppConfig::shared(),
                                          PublishingEndpoints endpoints = {});

    std::optional<PublishErrorCode> preflight() override;
    Published<QString> upload(const QString &file) override;
    Published<QString> createPost(const QString &text, const QString &channelID, const QDateTime &dueAt,
                                  const QString &videoURL, PostKind kind) override;
    bool isTemporaryHosting() const override;
    Published<QString> createDraft(const QString &text, const QString &channelID,
                                   const std::optional<QString> &videoURL,
                                   const std::optional<QJsonObject> &metadata) override;
    Published<ScheduledPost> scheduleDraft(const QString &postID, const QString &text, const QString &channelID,
                                           const QDateTime &dueAt, const QString &videoURL,
                                           const std::optional<QJsonObject> &metadata) override;
    bool releaseVideo(const QString &url) override;
    Published<QString> createPostDraft(const QString &text, const QString &channelID,
                                       const std::optional<QString> &imageURL,
                                       const std::optional<QJsonObject> &metadata) override;
    Published<ScheduledPost> schedulePostDraft(const QString &postID, const QString &text, const QString &channelID,
                                               const QDateTime &dueAt, const std::optional<QString> &imageURL,
                                               const std::optional<QJsonObject> &metadata) override;
    Published<QString> uploadImage(const QString &file) override;

    // What accompanies a reel on a network: YouTube's title and category,
    // Instagram's reel type; nothing for other services.
    static std::optional<QJsonObject> metadata(const QString &service, const QString &title);
    // What accompanies a text or image post: Instagram's post type only.
    static std::optional<QJsonObject> postMetadata(const QString &service);
    // An internal clip title as shown publicly: a leading clip label ("A1 · ",
    // "B_", "C12 ") dropped, "_" as blanks, "-" as blanks in a one-word
    // title, the first character in upper case.
    static QString publicTitle(const QString &title);
    // [{"image": {"url": address}}] for an https address, none without one;
    // bufferRejected for an address that is not https.
    static Published<std::optional<QJsonArray>> imageAssets(const std::optional<QString> &imageURL);
    // An id the ledger and schedule.json can keep exactly as Buffer gave it.
    static bool isKeepableID(const QString &id);
    // A post's text in Buffer is the one sent (Buffer may tidy white space).
    static bool sameText(const std::optional<QString> &stored, const QString &sent);
    // The post of a mutation's result: its id and readable due time.
    static std::optional<ScheduledPost> postInfo(const QJsonObject &result);

    // Buffer's message of the last refused write in this process (first 300
    // characters), none at start. The transport only ever sets it; the
    // callers reset it before a run and read it after their own failure.
    // Guarded by one lock: readers see whole values.
    static std::optional<QString> lastBufferMessage();
    static void setLastBufferMessage(const std::optional<QString> &message);
    static void resetLastBufferMessage();

private:
    // One GraphQL mutation; the result object under data.<field>. A refusal
    // carries Buffer's message and also leaves it in lastBufferMessage.
    Published<QJsonObject> buffer(const QString &document, const QJsonObject &input, const QString &field);
    Published<ScheduledPost> schedule(const QString &postID, const QJsonObject &editInput,
                                      const QJsonObject &createInput);
    // What one read of a channel's queue tells of a write whose answer was
    // lost: the one post it made, that it made none, or that this can't be
    // told (the read failed, or the post found can't be told apart or kept).
    struct Found
    {
        enum class Kind { found, absent, unknown };
        Kind kind = Kind::unknown;
        ScheduledPost post{};
        // For an unknown one: why it can't be told, when more than that
        // Buffer could not be read.
        QString why{};
    };
    Found lookFor(const QString &channelID, const std::function<bool(const Reconciler::RemotePost &)> &matches);
    // The post a create of `input` made: on its channel, with its text and
    // due time (a draft when it has none). None made: `network` with the
    // lost answer's words; unknown: a failure whose post may exist.
    Published<ScheduledPost> settleCreate(const QJsonObject &input, const PublishFailure &lost);
    static Published<ScheduledPost> settled(const Found &found, const PublishFailure &lost);
    std::optional<QString> bufferKey();
    // Creates one draft from its input; the new post's id.
    Published<QString> createdDraft(const QJsonObject &input);
    // Sends one GraphQL mutation with its input to Buffer with the key.
    HttpClient::Response postToBuffer(const QString &key, const QString &document, const QJsonObject &input);
    enum class Media { video, image };
    // The upload service's ticket and PUT, shared by videos and images.
    Published<QString> hostOnService(const QString &file, Media media);
    QJsonObject credential();

    HttpClient *m_session;
    Keychain *m_vault;
    AppConfig m_config;
    PublishingEndpoints m_endpoints;
};
