#include "Rendering/BrandLook.h"

#include "Rendering/Color.h"
#include "State/Workspace.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

BrandLook BrandLook::decode(const QByteArray &bytes)
{
    BrandLook look;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return look;
    const QJsonObject brand = document.object();
    const auto colour = [&brand](const QString &key) {
        const QJsonValue value = brand.value(key);
        return value.isString() ? Color::fromHexString(value.toString()) : std::nullopt;
    };
    look.primary = colour(QStringLiteral("primary")).value_or(defaultPrimary);
    look.accent = colour(QStringLiteral("accent")).value_or(defaultAccent);
    const QJsonValue font = brand.value(QStringLiteral("font"));
    if (font.isString())
        look.fontName = font.toString();
    return look;
}

BrandLook BrandLook::load()
{
    return load(Workspace::root());
}

BrandLook BrandLook::load(const QString &workspace)
{
    QFile file(workspace + QStringLiteral("/brand.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll());
}
