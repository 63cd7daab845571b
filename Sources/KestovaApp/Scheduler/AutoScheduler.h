#pragma once

#include "Publishing/PublishJob.h"

#include <QJsonObject>
#include <QList>

// The scheduler pass's choices that other parts of the application share.
struct AutoScheduler
{
    // The saved channels the scheduler posts to, in the saved order: all but
    // those whose platform (the service lower-cased, "twitter" read as "x")
    // has an entry under the settings' "platforms" whose "enabled" is the
    // Boolean false.
    static QList<PublishJob::Channel> targetChannels(const QList<PublishJob::Channel> &channels,
                                                     const QJsonObject &settings);
};
