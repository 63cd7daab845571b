#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The recorder core's one way to the file system. The live object works on
// the local disk; tests derive from it to make a folder unlistable, a file
// unreadable or a volume full. Paths are absolute local paths.
class FileSystemAccess
{
public:
    // One entry of a folder listing.
    struct Entry
    {
        QString name;
        std::optional<qint64> sizeBytes; // logical size of a regular file; absent otherwise

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    FileSystemAccess() = default;
    virtual ~FileSystemAccess() = default;
    FileSystemAccess(const FileSystemAccess &) = delete;
    FileSystemAccess &operator=(const FileSystemAccess &) = delete;

    // True when anything is at `path`: a file, a folder, a dangling link.
    virtual bool exists(const QString &path) const;

    // The entries directly in `folder` whose names do not start with ".";
    // absent when the folder cannot be listed.
    virtual std::optional<QList<Entry>> listVisibleEntries(const QString &folder) const;

    // A recording's sidecar; absent when it cannot be read or holds more
    // than a sidecar may (KVSupport::RecordingsFolder::sidecarMaxBytes; a
    // larger file is not read whole).
    virtual std::optional<QByteArray> readSidecar(const QString &path) const;

    // Creates `folder` and any missing parents; the file system's error
    // message on failure.
    virtual std::optional<QString> createFolder(const QString &folder) const;

    // Bytes an ordinary user may still write on the volume holding `path`;
    // absent when the volume cannot be queried.
    virtual std::optional<qint64> availableBytes(const QString &path) const;
};
