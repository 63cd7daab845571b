#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace KVSupport::RecordingsFolder {

// The one folder both programs share: the user's XDG videos folder
// (XDG_VIDEOS_DIR from user-dirs.dirs, ~/Videos otherwise) + "Kestova".
// Not created here.
QString path();

// The user's videos folder itself.
QString videosFolder();

// The most a recording's sidecar (<stem>.json) may hold. The recorder and
// the importer write well under a kilobyte; a larger file is not one of
// theirs as it stands, and reading it whole, at every rescan or check for
// a recording in progress, would cost its size in memory each time.
inline constexpr qint64 sidecarMaxBytes = 1'000'000;

// The bytes of an open sidecar file; absent when a read fails, when it holds
// more than `sidecarMaxBytes` (then nothing is read) or when it grows while
// it is read (no further than one byte past its size).
std::optional<QByteArray> readSidecar(QFile &file);
// The same of the sidecar at `path`; absent also when it can't be opened.
std::optional<QByteArray> readSidecar(const QString &path);

} // namespace KVSupport::RecordingsFolder
