#include "State/DiskRoom.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

std::optional<DiskRoom> DiskRoom::of(const QString &folder)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return std::nullopt;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return DiskRoom{.disk = storage.rootPath(), .available = storage.bytesAvailable()};
}
