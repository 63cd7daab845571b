#pragma once

#include "Scheduler/FakeTransport.h"

#include <QStringList>

#include <functional>

// The self-test's fake transport with a few more answers a test can script:
// a preflight code, refusals per call, accepted image drafts, temporary
// hosting.
class ScriptedTransport final : public PublisherTransport
{
public:
    SchedulerSelfTest::FakeTransport fake;
    std::optional<PublishErrorCode> blocked{};
    bool temporary = false;
    // Asked before every draft (reel or post): a failure to answer with.
    std::function<std::optional<PublishFailure>(const QString &channel, bool withMedia)> refuse{};
    std::optional<PublishFailure> imageFailure{};
    int draftCalls = 0;
    QStringList uploadedFiles{};
    QList<std::optional<QString>> imageURLs{}; // of every accepted post draft

    std::optional<PublishErrorCode> preflight() override { return blocked; }
    Published<QString> upload(const QString &file) override
    {
        uploadedFiles.append(file);
        return fake.upload(file);
    }
    Published<QString> createPost(const QString &t, const QString &c, const QDateTime &d, const QString &v,
                                  PostKind k) override
    {
        return fake.createPost(t, c, d, v, k);
    }
    bool isTemporaryHosting() const override { return temporary; }
    Published<QString> createDraft(const QString &text, const QString &channel, const std::optional<QString> &video,
                                   const std::optional<QJsonObject> &metadata) override
    {
        ++draftCalls;
        if (refuse)
            if (std::optional<PublishFailure> failure = refuse(channel, video.has_value()))
                return *failure;
        return fake.createDraft(text, channel, video, metadata);
    }
    Published<ScheduledPost> scheduleDraft(const QString &p, const QString &t, const QString &c, const QDateTime &d,
                                           const QString &v, const std::optional<QJsonObject> &m) override
    {
        return fake.scheduleDraft(p, t, c, d, v, m);
    }
    bool releaseVideo(const QString &url) override { return fake.releaseVideo(url); }
    Published<QString> createPostDraft(const QString &text, const QString &channel, const std::optional<QString> &image,
                                       const std::optional<QJsonObject> &metadata) override
    {
        ++draftCalls;
        if (refuse)
            if (std::optional<PublishFailure> failure = refuse(channel, image.has_value()))
                return *failure;
        imageURLs.append(image);
        return fake.createDraft(text, channel, image, metadata);
    }
    Published<ScheduledPost> schedulePostDraft(const QString &p, const QString &t, const QString &c, const QDateTime &d,
                                               const std::optional<QString> &i,
                                               const std::optional<QJsonObject> &m) override
    {
        return fake.schedulePostDraft(p, t, c, d, i, m);
    }
    Published<QString> uploadImage(const QString &file) override
    {
        uploadedFiles.append(file);
        if (imageFailure)
            return *imageFailure;
        return fake.uploadImage(file);
    }
};
