#include "SaveFile.h"

#include <QSaveFile>

namespace KVSupport::SaveFile {

std::optional<Failure> write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{file.error(), file.errorString()};
    if (file.write(bytes) != bytes.size() || !file.flush())
        file.cancelWriting();
    if (!file.commit())
        return Failure{file.error(), file.errorString()};
    return std::nullopt;
}

} // namespace KVSupport::SaveFile
