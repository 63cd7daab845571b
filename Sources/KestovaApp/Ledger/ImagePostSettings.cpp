#include "Ledger/ImagePostSettings.h"

#include "State/Workspace.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ImageTemplates {

const QStringList &all()
{
    static const QStringList names{QStringLiteral("face"),   QStringLiteral("face_title"), QStringLiteral("li_card"),
                                   QStringLiteral("x_card"), QStringLiteral("face_x"),     QStringLiteral("face_li"),
                                   QStringLiteral("quote"),  QStringLiteral("list")};
    return names;
}

std::optional<QString> fromRaw(const QString &raw)
{
    return all().contains(raw) ? std::optional<QString>(raw) : std::nullopt;
}

bool isFace(const QString &raw)
{
    return raw == u"face" || raw == u"face_title" || raw == u"face_x" || raw == u"face_li";
}

} // namespace ImageTemplates

const QStringList &ImagePostSettings::sizes()
{
    static const QStringList values{QStringLiteral("1080x1350"), QStringLiteral("1080x1080")};
    return values;
}

ImagePostSettings ImagePostSettings::builtIn()
{
    return {.enabled = ImageTemplates::all(),
            .size = sizes().first(),
            .defaults = {{QStringLiteral("story"), QStringLiteral("face_title")},
                         {QStringLiteral("opinion"), QStringLiteral("face_x")},
                         {QStringLiteral("list"), QStringLiteral("list")},
                         {QStringLiteral("myth_vs_fact"), QStringLiteral("li_card")},
                         {QStringLiteral("how_to"), QStringLiteral("list")}}};
}

ImagePostSettings ImagePostSettings::load()
{
    return load(Workspace::root());
}

ImagePostSettings ImagePostSettings::load(const QString &workspace)
{
    ImagePostSettings settings = builtIn();
    QFile file(workspace + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    const QJsonValue imagePosts = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("imagePosts"));
    if (!imagePosts.isObject())
        return settings;
    const QJsonObject object = imagePosts.toObject();

    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    if (enabled.isArray()) {
        QStringList names;
        bool allText = true;
        for (const QJsonValue &name : enabled.toArray()) {
            allText = allText && name.isString();
            names.append(name.toString());
        }
        if (allText)
            settings.enabled = names;
    }

    const QString size = object.value(QStringLiteral("size")).toString();
    if (sizes().contains(size))
        settings.size = size;

    const QJsonValue defaults = object.value(QStringLiteral("defaults"));
    if (defaults.isObject()) {
        const QJsonObject map = defaults.toObject();
        bool allText = true;
        for (auto it = map.begin(); it != map.end(); ++it)
            allText = allText && it.value().isString();
        if (allText) {
            for (auto it = map.begin(); it != map.end(); ++it)
                settings.defaults.insert(it.key(), it.value().toString());
        }
    }
    return settings;
}

std::optional<QString> ImagePostSettings::save() const
{
    QJsonObject map;
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        map.insert(it.key(), it.value());
    const QJsonObject imagePosts{{QStringLiteral("enabled"), QJsonArray::fromStringList(enabled)},
                                 {QStringLiteral("size"), size},
                                 {QStringLiteral("defaults"), map}};
    const auto failure = Workspace::updateSettings(
        [&imagePosts](QJsonObject &settings) { settings.insert(QStringLiteral("imagePosts"), imagePosts); });
    if (failure)
        return failure->message;
    return std::nullopt;
}
