#pragma once

#include <QString>

// A job of the publish queue. For now it carries the Buffer channel record,
// which is also the record of the saved channel list (channels.json).
struct PublishJob
{
    // One Buffer channel: Buffer's id, the network's name as Buffer gives it
    // (such as "instagram") and the channel's display name.
    struct Channel
    {
        QString id;
        QString service;
        QString name;

        bool operator==(const Channel &) const = default;
    };
};
