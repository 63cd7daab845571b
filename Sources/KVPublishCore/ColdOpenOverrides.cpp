#include "ColdOpenOverrides.h"

#include "JsonWriter.h"

#include <QJsonDocument>

namespace ColdOpenOverrides {

Map decode(const QByteArray &bytes)
{
    Map overrides;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return overrides;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isBool())
            overrides.insert(it.key(), it.value().toBool());
    }
    return overrides;
}

std::optional<QByteArray> encode(const Map &overrides)
{
    QJsonObject object;
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        object.insert(it.key(), it.value());
    return KVSupport::JsonWriter::write(object, KVSupport::JsonWriter::prettySorted(true));
}

bool enabled(const QString &clipID, const Map &overrides, bool defaultValue, bool hasHook)
{
    if (!hasHook)
        return false;
    return overrides.value(clipID, defaultValue);
}

bool editingDefault(const QJsonObject &editing)
{
    const QJsonValue value = editing.value(QStringLiteral("coldOpen"));
    return value.isBool() ? value.toBool() : true;
}

} // namespace ColdOpenOverrides
