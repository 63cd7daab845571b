#pragma once

#include "Ledger/SchedulerStatus.h"
#include "Publishing/PublishJob.h"
#include "Scheduler/SchedulerEnv.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The scheduler pass and the small rules it shares with the rest of the
// application.
struct AutoScheduler
{
    // A rendered reel's caption before cleaning: its caption file, else the
    // caption of the shortlist clip whose id is the reel's (as clip ids
    // compare), else the reel's title (at most 2200 characters).
    static QString rawCaption(const QString &video, const QString &workspace);
    // Markup removed, arrows and angle brackets made harmless.
    static QString cleanCaption(const QString &text);
    // The file behind a reel key, workspace/output/<stem>/<file>, when the
    // key is exactly two safe path components; nothing for any other key.
    static std::optional<QString> reelFile(const QString &key, const QString &workspace);
    // True when the key's local media is present (for a post: the post is
    // listed, not rejected, and its image, when it names one, exists).
    static bool isOnDisk(const QString &key, const SchedulerEnv &env);
    // For a post key whose jobs/<stem>/posts.json exists but does not
    // decode, that file's path below the workspace; none otherwise.
    static std::optional<QString> unreadablePostsFile(const QString &key, const QString &workspace);
    // A one-line display title of a ledger item.
    static QString title(const QString &key, const SchedulerEnv &env);

    // The environment of one live run, read now; main thread.
    static SchedulerEnv liveEnv(const QString &source);

    // One scheduler pass: reconcile with Buffer, release hosted copies no
    // longer needed, create the drafts approved items lack, and save and
    // return the status. Blocking: run it on a worker.
    static SchedulerStatus runPass(const SchedulerEnv &env);
};
