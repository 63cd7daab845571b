#include "Capture/Diagnostics.h"

#include <sys/stat.h>

#include <QtCore/QFile>

namespace Diagnostics {

std::optional<qint64> fileSize(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return static_cast<qint64>(info.st_size);
}

QString fileState(const QString &path)
{
    if (const auto size = fileSize(path))
        return QStringLiteral("exists, %1 bytes").arg(*size);
    return QStringLiteral("missing");
}

QString describe(const PlatformError &error)
{
    QString text = error.domain + u' ' + QString::number(error.code);
    if (error.underlying)
        text += QStringLiteral(" / underlying ") + error.underlying->domain + u' ' +
                QString::number(error.underlying->code);
    return text + QStringLiteral(": ") + error.description;
}

} // namespace Diagnostics
