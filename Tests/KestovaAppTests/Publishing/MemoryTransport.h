#pragma once

#include "Publishing/PublisherTransport.h"

#include <QList>
#include <QStringList>

// A publisher transport in memory: counts calls, hands out post ids and
// hosted addresses, and fails where a test asks it to.
class MemoryTransport final : public PublisherTransport
{
public:
    struct Post
    {
        QString text;
        QString channelID;
        QDateTime dueAt;
        QString videoURL;
        PostKind kind;
    };

    std::optional<PublishErrorCode> blocked{};
    bool temporary = false;
    QString hostedURL = QStringLiteral("https://media.example.com/v/1.mp4");
    std::optional<PublishErrorCode> uploadFailure{};
    QStringList failingChannels{}; // createPost refuses these
    int uploads = 0;
    int calls = 0; // every call after preflight
    QList<Post> posts{};

    std::optional<PublishErrorCode> preflight() override { return blocked; }
    Published<QString> upload(const QString &) override
    {
        ++calls;
        ++uploads;
        if (uploadFailure)
            return PublishFailure(*uploadFailure);
        return hostedURL;
    }
    Published<QString> createPost(const QString &text, const QString &channelID, const QDateTime &dueAt,
                                  const QString &videoURL, PostKind kind) override
    {
        ++calls;
        if (failingChannels.contains(channelID))
            return PublishFailure(PublishErrorCode::bufferRejected);
        posts.append({text, channelID, dueAt, videoURL, kind});
        return QStringLiteral("post-%1").arg(posts.size());
    }
    bool isTemporaryHosting() const override { return temporary; }
    Published<QString> createDraft(const QString &, const QString &, const std::optional<QString> &,
                                   const std::optional<QJsonObject> &) override
    {
        return unexpected<QString>();
    }
    Published<ScheduledPost> scheduleDraft(const QString &, const QString &, const QString &, const QDateTime &,
                                           const QString &, const std::optional<QJsonObject> &) override
    {
        return unexpected<ScheduledPost>();
    }
    bool releaseVideo(const QString &) override
    {
        ++calls;
        return false;
    }
    Published<QString> createPostDraft(const QString &, const QString &, const std::optional<QString> &,
                                       const std::optional<QJsonObject> &) override
    {
        return unexpected<QString>();
    }
    Published<ScheduledPost> schedulePostDraft(const QString &, const QString &, const QString &, const QDateTime &,
                                               const std::optional<QString> &,
                                               const std::optional<QJsonObject> &) override
    {
        return unexpected<ScheduledPost>();
    }
    Published<QString> uploadImage(const QString &) override { return unexpected<QString>(); }

private:
    template <typename T> Published<T> unexpected()
    {
        ++calls;
        return PublishFailure(PublishErrorCode::network);
    }
};
