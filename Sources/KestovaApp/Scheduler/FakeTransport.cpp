#include "Scheduler/FakeTransport.h"

namespace SchedulerSelfTest {

namespace {
PublishFailure rejected()
{
    return PublishFailure(PublishErrorCode::bufferRejected);
}
} // namespace

Published<QString> FakeTransport::upload(const QString &)
{
    ++uploads;
    return QStringLiteral("https://example.com/v%1.mp4").arg(uploads);
}

Published<QString> FakeTransport::createPost(const QString &, const QString &, const QDateTime &, const QString &,
                                             PostKind)
{
    return rejected();
}

Published<QString> FakeTransport::createDraft(const QString &, const QString &channelID,
                                              const std::optional<QString> &videoURL,
                                              const std::optional<QJsonObject> &)
{
    if (draftNeedsVideo && !videoURL)
        return rejected();
    const QString id = QStringLiteral("d%1").arg(drafts.size() + 1);
    drafts.append({id, channelID, videoURL.has_value()});
    return id;
}

Published<PublisherTransport::ScheduledPost> FakeTransport::scheduleDraft(const QString &postID, const QString &,
                                                                          const QString &, const QDateTime &dueAt,
                                                                          const QString &,
                                                                          const std::optional<QJsonObject> &)
{
    if (rejectQueue)
        return rejected();
    const QString id = QStringLiteral("q%1").arg(queued.size() + 1);
    queued.append({postID, id, dueAt});
    return ScheduledPost{id, dueAt};
}

bool FakeTransport::releaseVideo(const QString &url)
{
    released.append(url);
    return true;
}

Published<QString> FakeTransport::createPostDraft(const QString &text, const QString &channelID,
                                                  const std::optional<QString> &imageURL,
                                                  const std::optional<QJsonObject> &metadata)
{
    if (imageURL)
        return rejected();
    return createDraft(text, channelID, std::nullopt, metadata);
}

Published<PublisherTransport::ScheduledPost> FakeTransport::schedulePostDraft(const QString &, const QString &,
                                                                              const QString &, const QDateTime &,
                                                                              const std::optional<QString> &,
                                                                              const std::optional<QJsonObject> &)
{
    return rejected();
}

Published<QString> FakeTransport::uploadImage(const QString &file)
{
    return upload(file);
}

} // namespace SchedulerSelfTest
