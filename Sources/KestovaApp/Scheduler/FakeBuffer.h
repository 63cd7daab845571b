#pragma once

#include "Publishing/BufferQueueSource.h"

namespace SchedulerSelfTest {

// Buffer's reads in memory, for the built-in self-test: a fixed list of
// posts and posting schedules, a switch that fails every read, and one that
// says whether sent histories count as read completely.
class FakeBuffer final : public BufferQueueSource
{
public:
    QList<Reconciler::RemotePost> posts{};
    bool fail = false;
    bool sentReadOK = false;
    QMap<QString, PostingSchedule> schedules{};

    // Every post, unfiltered. Complete: every requested channel when
    // `sentReadOK`, else those requested without a cut-off.
    Outcome<BufferSnapshot, BufferQueueError> snapshot(const QStringList &channelIDs,
                                                       const QMap<QString, QDateTime> &cutoffs) override
    {
        if (fail)
            return BufferQueueError{QStringLiteral("fake outage")};
        BufferSnapshot result{posts, {}};
        for (const QString &id : channelIDs)
            if (sentReadOK || !cutoffs.contains(id))
                result.sentComplete.insert(id);
        return result;
    }
    QMap<QString, PostingSchedule> postingSchedules(const QStringList &) override { return schedules; }
    // The posts of the channel, with the texts they carry.
    Outcome<QList<Reconciler::RemotePost>, BufferQueueError> channelQueue(const QString &channelID) override
    {
        if (fail)
            return BufferQueueError{QStringLiteral("fake outage")};
        QList<Reconciler::RemotePost> queue;
        for (const Reconciler::RemotePost &post : posts)
            if (post.channelID == channelID)
                queue.append(post);
        return queue;
    }
};

} // namespace SchedulerSelfTest
