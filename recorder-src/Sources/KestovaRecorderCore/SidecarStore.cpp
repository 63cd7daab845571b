#include "SidecarStore.h"

#include "SaveFile.h"

#include <KVSupport/RecordingsFolder.h>

#include <QFile>

namespace SidecarStore {

namespace {

SidecarError failure(SidecarError::Kind kind, const QString &description)
{
    return SidecarError{.kind = kind, .codingPath = QString(), .description = description};
}

} // namespace

std::variant<Sidecar, SidecarError> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(SidecarError::Kind::readFailed, file.errorString());
    const std::optional<QByteArray> data = KVSupport::RecordingsFolder::readSidecar(file);
    if (!data)
        return failure(SidecarError::Kind::readFailed,
                       file.error() != QFileDevice::NoError
                           ? file.errorString()
                           : QStringLiteral("larger than a sidecar may be (%1 bytes)").arg(file.size()));
    return SidecarCoding::decode(*data);
}

std::optional<SidecarError> write(const Sidecar &sidecar, const QString &path, const QTimeZone &timeZone)
{
    if (const auto saved = KVSupport::SaveFile::write(path, SidecarCoding::encode(sidecar, timeZone)))
        return failure(SidecarError::Kind::writeFailed, saved->message);
    return std::nullopt;
}

} // namespace SidecarStore
