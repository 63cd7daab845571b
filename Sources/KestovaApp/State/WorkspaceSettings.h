#pragma once

#include <QJsonObject>
#include <QString>

// The workspace's settings.json as the scheduler and the publish queue read
// it: they decide from it which networks get posts and in which time zone,
// so a file that exists but is not a JSON object must stop them rather than
// read as "every network, UTC".
struct WorkspaceSettings
{
    QJsonObject settings{}; // empty when the file is missing or unreadable
    bool unreadable = false;

    static WorkspaceSettings read(const QString &workspace);
};
