#pragma once

#include "ChannelPost.h"
#include "HeapOptional.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The user's decision on a reel or post.
enum class ReviewState { pending, approved, rejected };

QString reviewStateText(ReviewState state);
std::optional<ReviewState> reviewStateFromText(const QString &text);

// The ledger's record of one reel or post. The fields that most entries
// leave empty are held out of line, so that a ledger of many rejected
// reels stays small.
struct ReelEntry
{
    ReviewState review = ReviewState::pending;
    std::optional<QDateTime> reviewedAt{}; // last approve or reject; cleared by undo
    QMap<QString, ChannelPost> posts{};    // channel id → its one post
    HeapOptional<QString> lastError{};     // last scheduling error
    qint64 failures = 0;                   // scheduling failures of the scheduler pass
    HeapOptional<QString> note{};          // a note for the user
    HeapOptional<QDateTime> rerenderingSince{};
    HeapOptional<QDateTime> rerenderedAt{};
    HeapOptional<QStringList> channels{}; // when present, the only channels the item may go to

    bool operator==(const ReelEntry &) const = default;

    // Any post that is not failed.
    bool hasLivePosts() const;
    bool hasFailedPost() const;

    // `channels` itself when the entry names none of its own, otherwise its
    // members that the entry allows, in the order (and with the repeats) of
    // `channels`.
    QStringList targets(const QStringList &channels) const;
};
