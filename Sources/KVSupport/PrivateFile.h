#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace KVSupport::PrivateFile {

// A failed private write: the POSIX error code and a sentence for logs.
struct Error
{
    int code = 0;
    QString message;
};

// Creates `folder` and any missing parents asking for mode 0700, then sets
// 0700 on `folder` itself so that a wider existing folder is narrowed.
std::optional<Error> ensureDir(const QString &folder);

// Writes all of `data` to `fd`, writing on after a short write so that the
// reason kept is the system's own (a full disk, a file too large), never
// lost part way: that errno, or 0 once everything is written.
int writeAll(int fd, const QByteArray &data);

// Crash-safe replacement of `path` with `data`: the folder is made private,
// the bytes go to a fresh hidden temporary file (exclusive create, 0600)
// that is synced and renamed over `path`, and the folder is synced so that
// the rename survives a crash. A reader sees the old file or the new one,
// never a part. On failure nothing new is left behind.
std::optional<Error> write(const QByteArray &data, const QString &path);

} // namespace KVSupport::PrivateFile
