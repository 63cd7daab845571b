#include "RecordingsFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace KVSupport::RecordingsFolder {

QString videosFolder()
{
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!movies.isEmpty())
        return movies;
    return QDir::homePath() + QStringLiteral("/Videos");
}

QString path()
{
    return videosFolder() + QStringLiteral("/Kestova");
}

std::optional<QByteArray> readSidecar(QFile &file)
{
    const qint64 size = file.size();
    if (size > sidecarMaxBytes)
        return std::nullopt;
    // One byte past its size tells a file that grew after it was looked at:
    // it is being written, and not taken. (The read's buffer is as large as
    // asked for, so no more is asked.)
    QByteArray bytes = file.read(size + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > size)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> readSidecar(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readSidecar(file);
}

} // namespace KVSupport::RecordingsFolder
