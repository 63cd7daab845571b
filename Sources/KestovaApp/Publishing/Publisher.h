#pragma once

#include "Publishing/PublishJob.h"
#include "Publishing/PublishResult.h"
#include "Publishing/PublishState.h"
#include "Publishing/PublisherTransport.h"
#include "Scheduler.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// Carries one validated publish job to Buffer: a posting time per channel,
// the video hosted once, one post per channel, and schedule.json kept so that
// running the job again posts nothing twice. Blocking: run it on a worker.
class Publisher
{
public:
    using Clock = std::function<QDateTime()>;
    // Receives "[app] " lines for the scheduler log.
    using Log = std::function<void(const QString &)>;

    Publisher(PublisherTransport &transport, QString stateURL, QJsonObject settings, Scheduler scheduler,
              Clock now = &QDateTime::currentDateTimeUtc, Log log = {});

    // Never fails: every problem is reported inside the result.
    PublishResult run(const QString &id, const PublishJob &job);

    // Lower-case hex SHA-256 of a file, read in 1 MiB chunks; none when it
    // cannot be opened or read.
    static std::optional<QString> sha256(const QString &file);
    // Of a text's UTF-8 bytes, unchanged.
    static QString sha256Text(const QString &text);

    // A channel's service in lower case, "twitter" read as "x".
    static QString platformKey(const QString &service);

private:
    struct Planned
    {
        PublishJob::Channel channel;
        QDateTime dueAt;
    };

    bool reusable(const PublishState::Upload &upload, const QList<Planned> &plan) const;
    // Saves the state; an undecodable file found at load is set aside first,
    // so it is never silently replaced.
    bool save(const PublishState &state);
    void log(const QString &text) const;

    PublisherTransport &m_transport;
    QString m_stateURL;
    QJsonObject m_settings;
    Scheduler m_scheduler;
    Clock m_now;
    Log m_log;
    bool m_damagedStateFound = false;
};
