#include "RecordingsFolder.h"

#include "FileSystemAccess.h"

#include <KVSupport/RecordingsFolder.h>

QString RecordingsFolder::defaultRoot()
{
    return KVSupport::RecordingsFolder::path();
}

std::optional<QString> RecordingsFolder::createIfNeeded(const FileSystemAccess &fileSystem) const
{
    return fileSystem.createFolder(root);
}

QString RecordingsFolder::movURL(const QString &baseName) const
{
    return root + u'/' + baseName + QStringLiteral(".mov");
}

QString RecordingsFolder::mp4URL(const QString &baseName) const
{
    return root + u'/' + baseName + QStringLiteral(".mp4");
}

QString RecordingsFolder::sidecarURL(const QString &baseName) const
{
    return root + u'/' + baseName + QStringLiteral(".json");
}

qint64 RecordingsFolder::totalSizeBytes(const FileSystemAccess &fileSystem) const
{
    const auto entries = fileSystem.listVisibleEntries(root);
    if (!entries)
        return 0;
    qint64 total = 0;
    for (const FileSystemAccess::Entry &entry : *entries)
        total += entry.sizeBytes.value_or(0);
    return total;
}
