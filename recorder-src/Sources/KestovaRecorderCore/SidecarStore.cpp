#include "SidecarStore.h"

#include "SaveFile.h"

#include <QFile>
#include <QSaveFile>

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
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(SidecarError::Kind::readFailed, file.errorString());
    return SidecarCoding::decode(data);
}

std::optional<SidecarError> write(const Sidecar &sidecar, const QString &path, const QTimeZone &timeZone)
{
    const QByteArray data = SidecarCoding::encode(sidecar, timeZone);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(SidecarError::Kind::writeFailed, file.errorString());
    if (file.write(data) != data.size() || !KVSupport::SaveFile::commit(file))
        return failure(SidecarError::Kind::writeFailed, file.errorString());
    return std::nullopt;
}

} // namespace SidecarStore
