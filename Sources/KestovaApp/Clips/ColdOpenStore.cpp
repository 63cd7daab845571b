#include "Clips/ColdOpenStore.h"

#include "Clips/JobFile.h"
#include "ColdOpenOverrides.h"
#include "State/Workspace.h"

#include <QJsonDocument>

namespace ColdOpenStore {

QString url(const QString &stem)
{
    return Workspace::root() + QStringLiteral("/jobs/") + stem + QStringLiteral("/coldopen.json");
}

void set(const QString &stem, const QString &clip, std::optional<bool> enabled)
{
    const auto existing = JobFile::readObject(stem, url(stem), "cold-open switch");
    if (!existing)
        return;
    ColdOpenOverrides::Map map = ColdOpenOverrides::decode(QJsonDocument(*existing).toJson(QJsonDocument::Compact));
    if (enabled)
        map.insert(clip, *enabled);
    else
        map.remove(clip);
    if (const auto bytes = ColdOpenOverrides::encode(map))
        JobFile::write(url(stem), *bytes);
}

} // namespace ColdOpenStore
