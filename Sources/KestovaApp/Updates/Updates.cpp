#include "Updates/Updates.h"

#ifndef KESTOVA_VERSION
#define KESTOVA_VERSION ""
#endif

namespace Updates {

QString currentVersion()
{
    const QString version = QStringLiteral(KESTOVA_VERSION);
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

} // namespace Updates
