#include "Platform/AppInfo.h"

namespace AppInfo {

QStringList sameAppBundleIdentifiers(const std::optional<QString> &current)
{
    QStringList ids{QString::fromUtf16(recorderId), QString::fromUtf16(legacyRecorderId)};
    if (current && !ids.contains(*current))
        ids.append(*current);
    return ids;
}

} // namespace AppInfo
