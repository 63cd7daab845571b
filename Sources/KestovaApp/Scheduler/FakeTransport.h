#pragma once

#include "Publishing/PublisherTransport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace SchedulerSelfTest {

// Buffer writes and media hosting in memory, for the built-in self-test:
// accepts or refuses by two switches and records what the pass did. Every
// refusal is "buffer_rejected" and records nothing, so it uses up no id.
class FakeTransport final : public PublisherTransport
{
public:
    struct Draft
    {
        QString id;
        QString channel;
        bool withVideo = false;
        bool operator==(const Draft &) const = default;
    };
    struct Queued
    {
        QString draft;
        QString id;
        QDateTime dueAt;
        bool operator==(const Queued &) const = default;
    };

    QList<Draft> drafts{};
    QList<Queued> queued{};
    int uploads = 0; // videos and images together
    bool draftNeedsVideo = false;
    bool rejectQueue = false;
    QStringList released{};

    std::optional<PublishErrorCode> preflight() override { return std::nullopt; }
    Published<QString> upload(const QString &file) override;
    Published<QString> createPost(const QString &text, const QString &channelID, const QDateTime &dueAt,
                                  const QString &videoURL, PostKind kind) override;
    bool isTemporaryHosting() const override { return false; }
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
};

} // namespace SchedulerSelfTest
