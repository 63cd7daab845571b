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

} // namespace KVSupport::RecordingsFolder
