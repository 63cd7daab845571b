#pragma once

#include "Ledger/FileLock.h"
#include "Publishing/InvalidJobReason.h"
#include "Publishing/PublishErrorCode.h"
#include "Publishing/PublishResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <chrono>
#include <functional>
#include <optional>

class PublisherTransport;

// The folder queue of publish jobs that tools outside the app drop into
// <workspace>/publish-queue/. A run, started only by the user, takes every job
// file oldest first under scheduler.lock, posts it or hands its reel to the
// scheduler, writes publish-queue/done/<id>.json and removes the job file.
class PublishQueue
{
public:
    // How long a run waits for a scheduler pass that holds the lock.
    static constexpr double lockTimeoutSeconds = 180;
    // A job file larger than this is refused unread.
    static constexpr qint64 maximumJobBytes = 65536;
    // How soon a scheduler pass is asked for after a reel is handed over.
    static constexpr double passDelaySeconds = 3.0;

    struct Places
    {
        QString workspace; // holds publish-queue/, output/ and settings.json
        QString state;     // the private state folder
        bool temporaryHosting = false;
        double lockTimeoutSeconds = PublishQueue::lockTimeoutSeconds;
        std::chrono::milliseconds lockStep = FileLock::schedulerRetryStep;
        // Asks for a scheduler pass in so many seconds; called on the main
        // thread through a queued call. Unset: nobody is asked.
        std::function<void(double)> askForPass{};
        std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc;
    };

    // The workspace, state folder and hosting of this process.
    static Places livePlaces();

    // One run; blocking, so call it on a worker thread. One report line per
    // job file in processing order; empty when a run of this process is
    // under way or the scheduler lock did not come.
    static QStringList process(PublisherTransport &transport, const Places &places);

    // The report line of one result, dates shown in `timeZone`.
    static QString summary(const PublishResult &result, const QTimeZone &timeZone);

    // The result file name of a job file's base name: its first 80
    // characters, anything but ASCII letters, digits, "-", "_" and "." made
    // "_"; "job" when nothing is left.
    static QString safeID(const QString &name);

    // The ledger key "<stem>/<file>" of a job's video lying directly in a
    // recording's folder of <workspace>/output; none otherwise.
    static std::optional<QString> ledgerKey(const QByteArray &job, const QString &workspace);

    // The user's words for a failed job.
    static QString message(PublishErrorCode code, std::optional<InvalidJobReason> reason);
};
