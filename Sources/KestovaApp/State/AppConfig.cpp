#include "State/AppConfig.h"

#include "State/Workspace.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

const QString AppConfig::defaultUpdateURL = QStringLiteral("https://updates.kestova.app/version.json");

bool AppConfig::usesTemporaryHosting() const
{
    // Only spaces and tabs count as blank: a line break is kept, as the
    // address check keeps it.
    static const QRegularExpression blank(QStringLiteral("\\A[ \\t]*\\z"));
    return blank.match(apiURL).hasMatch();
}

std::optional<AppConfig> AppConfig::decode(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    AppConfig config;
    if (const QJsonValue value = object.value(u"updateURL"); value.isString())
        config.updateURL = value.toString();
    if (const QJsonValue value = object.value(u"apiURL"); value.isString())
        config.apiURL = value.toString();
    return config;
}

AppConfig AppConfig::load()
{
    return load(Workspace::resourceBundle());
}

AppConfig AppConfig::load(const std::optional<QString> &bundle)
{
    if (!bundle)
        return {};
    QFile file(*bundle + QStringLiteral("/config.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll()).value_or(AppConfig{});
}

const AppConfig &AppConfig::shared()
{
    static const AppConfig config = load();
    return config;
}
