#include "DiskSpacePolicy.h"

#include "FileSystemAccess.h"

std::optional<QString> DiskSpaceVerdict::message() const
{
    // QString::number ignores the locale, so the separator is always ".".
    const QString gigabytes = QString::number(static_cast<double>(m_freeBytes) / 1e9, 'f', 1);
    switch (m_kind) {
    case Kind::ok:
        return std::nullopt;
    case Kind::warn:
        return QStringLiteral("Only %1 GB free \u2014 recording anyway.").arg(gigabytes);
    case Kind::refuse:
        return QStringLiteral("Only %1 GB free \u2014 not recording this call.").arg(gigabytes);
    }
    return std::nullopt;
}

namespace DiskSpacePolicy {

DiskSpaceVerdict verdict(qint64 freeBytes)
{
    if (freeBytes < refuseThresholdBytes)
        return DiskSpaceVerdict::refuse(freeBytes);
    if (freeBytes < warnThresholdBytes)
        return DiskSpaceVerdict::warn(freeBytes);
    return DiskSpaceVerdict::ok(freeBytes);
}

std::optional<qint64> freeBytes(const QString &path, const FileSystemAccess &fileSystem)
{
    return fileSystem.availableBytes(path);
}

DiskSpaceVerdict verdict(const QString &forVolumeContaining, const FileSystemAccess &fileSystem)
{
    return verdict(freeBytes(forVolumeContaining, fileSystem).value_or(0));
}

} // namespace DiskSpacePolicy
