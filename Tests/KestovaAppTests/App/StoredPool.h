#pragma once

#include "State/Workspace.h"
#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// The looks switched on, as the workspace's editing.json keeps them.
inline QStringList storedPool()
{
    QStringList pool;
    const QJsonObject editing =
        QJsonDocument::fromJson(readFile(Workspace::root() + QStringLiteral("/editing.json"))).object();
    for (const QJsonValue &id : editing.value(QStringLiteral("pool")).toArray())
        pool.append(id.toString());
    return pool;
}
