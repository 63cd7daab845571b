#pragma once

#include "Publishing/BufferQueueSource.h"
#include "Publishing/PublishJob.h"
#include "Publishing/PublisherTransport.h"
#include "Scheduler/PassPace.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Everything a scheduler pass or a draft-scheduling run takes from outside,
// built once per run. A copy shares the services of the value it came from.
struct SchedulerEnv
{
    QString stateRoot;                              // private state folder
    QString workspace;                              // workspace root
    QJsonObject settings;                           // settings.json, empty when unusable
    QList<PublishJob::Channel> channels;            // saved Buffer channels, file order
    std::shared_ptr<PublisherTransport> transport;  // Buffer writes and uploads (blocking)
    std::shared_ptr<BufferQueueSource> queueSource; // Buffer reads (blocking)
    QDateTime now;                                  // the run's present
    QString source;                                 // "app", "background" or "selftest"
    std::shared_ptr<PassPace> pace = std::make_shared<PassPace>();
    // Files of the run's input that exist but can't be read ("settings.json"):
    // while there is one, a run sends nothing.
    QStringList unreadableFiles{};
};
