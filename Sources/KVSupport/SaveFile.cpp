#include "SaveFile.h"

#include "FullDisk.h"
#include "PrivateFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace KVSupport::SaveFile {

std::optional<Failure> write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{file.error(), file.errorString()};
    // Straight to the temporary file's descriptor: QFile keeps no reason for
    // a write that stops part way (it says "Unknown error"), and a full disk
    // must be told as such.
    if (const int code = PrivateFile::writeAll(file.handle(), bytes)) {
        file.cancelWriting();
        file.commit();
        if (code == ENOSPC)
            return Failure{QFileDevice::ResourceError, FullDisk::sentence(QFileInfo(path).absolutePath())};
        return Failure{QFileDevice::WriteError, QString::fromLocal8Bit(std::strerror(code))};
    }
    if (!file.commit())
        return Failure{file.error(), file.errorString()};
    return std::nullopt;
}

} // namespace KVSupport::SaveFile
