#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One item's post on one Buffer channel.
struct ChannelPost
{
    enum class Status { draft, scheduled, posted, failed };

    std::optional<QString> postId{}; // Buffer's id of the post or draft
    QDateTime dueAt{};               // creation time of a new draft, Buffer's due time once scheduled
    Status status = Status::draft;
    std::optional<QString> reason{}; // why the post failed, shown to the user
    bool verified = false;           // confirmed by Buffer rather than assumed
    std::optional<QDateTime> createdAt{};
    std::optional<QString> videoURL{}; // the hosted copy of the video the post uses
    std::optional<bool> videoReleased{};

    // Every status but failed: the post exists in Buffer.
    bool isLive() const { return status != Status::failed; }

    bool operator==(const ChannelPost &) const = default;

    // The JSON texts: "draft", "scheduled", "posted", "failed".
    static QString statusText(Status status);
    static std::optional<Status> statusFromText(const QString &text);
};
