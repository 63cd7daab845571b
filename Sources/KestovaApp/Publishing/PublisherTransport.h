#pragma once

#include "Publishing/PublishErrorCode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// Every write to the user's Buffer account and every upload of the media
// such a write points to. Blocking: call it from a worker thread. The live
// implementation is URLSessionPublisherTransport; the scheduler's self-test
// has an in-memory one.
class PublisherTransport
{
public:
    // A post that was scheduled. `id` may differ from the draft that was
    // passed in when Buffer refused to edit it and a new post replaced it;
    // `leftoverDraftID` then names that old draft when it could not be
    // deleted, so the caller can tell the user it is still in Buffer.
    struct ScheduledPost
    {
        QString id{};
        std::optional<QDateTime> dueAt{}; // none when Buffer gave no readable time
        std::optional<QString> leftoverDraftID{};

        bool operator==(const ScheduledPost &) const = default;
    };

    enum class PostKind { scheduled, draft };

    virtual ~PublisherTransport() = default;

    // The code that blocks publishing now, or none; makes no request.
    virtual std::optional<PublishErrorCode> preflight() = 0;
    // The public https address of the hosted video.
    virtual Published<QString> upload(const QString &file) = 0;
    // A post of `videoURL` due at `dueAt`, or a draft of it; its Buffer id.
    virtual Published<QString> createPost(const QString &text, const QString &channelID, const QDateTime &dueAt,
                                          const QString &videoURL, PostKind kind) = 0;
    virtual bool isTemporaryHosting() const = 0;
    virtual Published<QString> createDraft(const QString &text, const QString &channelID,
                                           const std::optional<QString> &videoURL,
                                           const std::optional<QJsonObject> &metadata) = 0;
    virtual Published<ScheduledPost> scheduleDraft(const QString &postID, const QString &text, const QString &channelID,
                                                   const QDateTime &dueAt, const QString &videoURL,
                                                   const std::optional<QJsonObject> &metadata) = 0;
    // True when the hosting side need not keep the video any longer.
    virtual bool releaseVideo(const QString &url) = 0;
    virtual Published<QString> createPostDraft(const QString &text, const QString &channelID,
                                               const std::optional<QString> &imageURL,
                                               const std::optional<QJsonObject> &metadata) = 0;
    virtual Published<ScheduledPost> schedulePostDraft(const QString &postID, const QString &text,
                                                       const QString &channelID, const QDateTime &dueAt,
                                                       const std::optional<QString> &imageURL,
                                                       const std::optional<QJsonObject> &metadata) = 0;
    // The public https address of the hosted PNG image.
    virtual Published<QString> uploadImage(const QString &file) = 0;
};
