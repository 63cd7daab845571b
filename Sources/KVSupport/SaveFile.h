#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace KVSupport::SaveFile {

// Why a save failed: the file's error kind and its sentence.
struct Failure
{
    QFileDevice::FileError error = QFileDevice::UnspecifiedError;
    QString message;
};

// Replaces `path` with `bytes` through QSaveFile: a reader sees the old file
// or the new one. Qt's own commit writes the buffered bytes while it
// closes, and when that write fails (a full disk) it still renames the
// short file over the good one; here the bytes are written first and a
// failure cancels the save, so the old file stays and no temporary file is
// left. A full disk fails with FullDisk's sentence for the file's folder,
// another failed write with the system's reason.
std::optional<Failure> write(const QString &path, const QByteArray &bytes);

} // namespace KVSupport::SaveFile
