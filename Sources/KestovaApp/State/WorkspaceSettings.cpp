#include "State/WorkspaceSettings.h"

#include <QFile>
#include <QJsonDocument>

WorkspaceSettings WorkspaceSettings::read(const QString &workspace)
{
    QFile file(workspace + QStringLiteral("/settings.json"));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {.settings = {}, .unreadable = true};
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (file.error() != QFileDevice::NoError || error.error != QJsonParseError::NoError || !document.isObject())
        return {.settings = {}, .unreadable = true};
    return {.settings = document.object(), .unreadable = false};
}
