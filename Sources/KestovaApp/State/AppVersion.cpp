#include "State/AppVersion.h"

#ifndef KESTOVA_VERSION
#define KESTOVA_VERSION ""
#endif

namespace AppVersion {

QString current()
{
    const QString version = QStringLiteral(KESTOVA_VERSION);
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

} // namespace AppVersion
