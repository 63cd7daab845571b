#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class FileSystemAccess;

// The folder the recorder and the content application share. One recording
// with base name B is B.mov (while capturing, or when the remux failed),
// B.mp4 (the finished recording) and B.json (its sidecar), directly in
// `root`. Locations are absolute local paths.
struct RecordingsFolder
{
    QString root;

    // The XDG videos folder + "Kestova", computed on each use.
    static QString defaultRoot();

    // Creates `root` with any missing parents; the file system's error
    // message on failure. An existing folder is left as it is.
    std::optional<QString> createIfNeeded(const FileSystemAccess &fileSystem) const;

    QString movURL(const QString &baseName) const;
    QString mp4URL(const QString &baseName) const;
    QString sidecarURL(const QString &baseName) const;

    // Sum of the logical sizes of the visible files directly in `root`; an
    // unlistable folder counts 0, an entry without a size counts 0.
    qint64 totalSizeBytes(const FileSystemAccess &fileSystem) const;

    friend bool operator==(const RecordingsFolder &, const RecordingsFolder &) = default;
};
