#include "Clips/TemplateOverrides.h"

#include "Clips/JobFile.h"
#include "JsonWriter.h"
#include "State/Workspace.h"

#include <QJsonObject>

namespace TemplateOverrides {

QString url(const QString &stem)
{
    return Workspace::root() + QStringLiteral("/jobs/") + stem + QStringLiteral("/templates.json");
}

void set(const QString &stem, const QString &clip, const std::optional<QString> &templateID)
{
    const auto existing = JobFile::readObject(stem, url(stem), "template choice");
    if (!existing)
        return;
    QJsonObject map;
    for (auto it = existing->constBegin(); it != existing->constEnd(); ++it) {
        if (it.value().isString())
            map.insert(it.key(), it.value());
    }
    if (templateID)
        map.insert(clip, *templateID);
    else
        map.remove(clip);
    JobFile::write(url(stem), KVSupport::JsonWriter::write(map, KVSupport::JsonWriter::compact()));
}

} // namespace TemplateOverrides
