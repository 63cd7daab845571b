#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One post as Buffer reports it. The status tests compare exactly: the
// posts-page parser has already lower-cased Buffer's word.
struct RemotePost
{
    QString id{};
    QString channelID{};
    QString status{};
    std::optional<QDateTime> dueAt{};

    bool operator==(const RemotePost &) const = default;

    bool isDraft() const;
    bool isSent() const;   // "sent", "published"
    bool isError() const;  // "error", "failed"
    bool isQueued() const; // "scheduled", "sending", "needs_approval", "pending"
};
