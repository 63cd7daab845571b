#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One Buffer channel: Buffer's id, the network's name as Buffer gives it
// (such as "instagram") and the channel's display name. Also the record of
// the saved channel list (channels.json). Publish jobs know it as
// `PublishJob::Channel`.
struct PublishChannel
{
    QString id;
    QString service;
    QString name;

    bool operator==(const PublishChannel &) const = default;

    // A channel's network: its service lower-cased, "twitter" read as "x".
    static QString networkKey(const QString &service);
    // The saved channels the scheduler posts to, in the saved order: all but
    // those whose network has an entry under the settings' "platforms"
    // whose "enabled" is the Boolean false.
    static QList<PublishChannel> targetChannels(const QList<PublishChannel> &channels, const QJsonObject &settings);
};
