#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// SHA-256 of a file, streamed in 1 MiB blocks so that a large file is never
// held in memory, as 64 lower-case hexadecimal digits.
namespace FileDigest {

// Of an open file, from its current position; nothing on a read error.
std::optional<QByteArray> sha256Hex(int fd);
// Of the file at `path`; the system's reason when it can't be read.
std::variant<QByteArray, QString> sha256Hex(const QString &path);

} // namespace FileDigest
