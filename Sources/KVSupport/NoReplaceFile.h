#pragma once

#include "PrivateFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Writes that never replace what is already there: for a file whose name a
// writer picks itself, so that two writers racing for one name never lose
// one's file to the other. Implemented beside PrivateFile::write.
namespace KVSupport::PrivateFile {

// PrivateFile::write for a file that must not exist yet: an existing `path`
// is never replaced, and the write fails with the code EEXIST instead.
std::optional<Error> writeNew(const QByteArray &data, const QString &path);

// rename(2) that fails with EEXIST instead of replacing `to` (a hard link
// and an unlink where the file system has no RENAME_NOREPLACE): 0, or the
// error code.
int renameNoReplace(const QByteArray &from, const QByteArray &to);

} // namespace KVSupport::PrivateFile
