#include "Views/Recording/DetailPaths.h"

#include "Recording.h"

namespace DetailPaths {

std::optional<QString> jobFile(const QString &workspace, const QString &stem, const QString &name)
{
    if (!Recording::isSafeStem(stem))
        return std::nullopt;
    return workspace + QStringLiteral("/jobs/") + stem + u'/' + name;
}

} // namespace DetailPaths
