#include "ReelFile.h"

#include <QFileInfo>
#include <QStringList>

namespace ReelFile {

QString title(const QString &file)
{
    const QString name = QFileInfo(file).completeBaseName();
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 0 || underscore > 3)
        return name;
    QString rest = name.mid(underscore + 1);
    rest.replace(u'-', u' ');
    if (!rest.isEmpty())
        rest[0] = rest[0].toUpper();
    return name.left(underscore) + QStringLiteral(" · ") + rest;
}

QString reelID(const QString &file)
{
    const QString name = QFileInfo(file).completeBaseName();
    const QStringList parts = name.split(u'_', Qt::SkipEmptyParts);
    return parts.isEmpty() ? name : parts.first();
}

} // namespace ReelFile
