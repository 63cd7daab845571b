#include "State/AppSupport.h"

#include <QDir>
#include <QFileInfo>

namespace AppSupport {

QString base()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

void migrateIfNeeded()
{
    const QString old = base() + QStringLiteral("/Plovena");
    const QString current = base() + QStringLiteral("/Kestova Content System");
    // QFileInfo::exists follows links like the original's existence test;
    // a dangling entry under the new name still blocks the move.
    if (!QFileInfo::exists(old) || QFileInfo::exists(current) || QFileInfo(current).isSymLink())
        return;
    // One rename of the whole folder; on failure both stay as they were and
    // the next start tries again.
    QDir().rename(old, current);
}

} // namespace AppSupport
