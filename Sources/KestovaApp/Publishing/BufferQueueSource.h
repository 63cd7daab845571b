#pragma once

#include "Publishing/Outcome.h"

#include "PostingSchedule.h"
#include "RemotePost.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// What Buffer holds for the user's channels: one snapshot of queues and sent
// posts.
struct BufferSnapshot
{
    // The queue posts, then each channel's sent posts, in the order read.
    QList<Reconciler::RemotePost> posts{};
    // Channels whose sent history was read back far enough that a tracked
    // post found nowhere can be taken as gone from Buffer.
    QSet<QString> sentComplete{};
};

// A failed read of Buffer; `message` is the sentence for the log and the
// user, as it stands.
struct BufferQueueError
{
    QString message;
};

// The reads of Buffer that the scheduler pass and draft scheduling need.
// Blocking: call it from a worker thread. The live implementation is
// BufferQueueAPI; the scheduler's self-test has an in-memory one.
class BufferQueueSource
{
public:
    virtual ~BufferQueueSource() = default;

    // The queues of `channelIDs` and, for each of them with a cut-off, its
    // sent posts back to that time. Only an unreadable queue fails.
    virtual Outcome<BufferSnapshot, BufferQueueError> snapshot(const QStringList &channelIDs,
                                                               const QMap<QString, QDateTime> &cutoffs) = 0;
    // The posting schedules of the channels that have a readable one.
    virtual QMap<QString, PostingSchedule> postingSchedules(const QStringList &channelIDs) = 0;
    // One channel's queue with each post's text, read whole (a queue longer
    // than can be read fails). A source that holds no texts fails.
    virtual Outcome<QList<Reconciler::RemotePost>, BufferQueueError> channelQueue(const QString &channelID)
    {
        return BufferQueueError{QStringLiteral("The texts of channel %1's queue can't be read.").arg(channelID)};
    }
};
