#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// File names as the kernel keeps them: bytes, not always UTF-8. Qt's own
// conversions replace what isn't UTF-8, after which the file can't be
// opened again by its name. These keep every byte: each byte of a broken
// sequence becomes one of the code points U+DC80 to U+DCFF (lone
// surrogates, which no UTF-8 text decodes to) and turns back into the same
// byte. For a name that is UTF-8 they are QFile's decodeName and
// encodeName.
namespace KVSupport::LocalPath {

QString fromNative(const QByteArray &bytes);
QByteArray toNative(const QString &path);

// The path of a local file URL, byte for byte as it was percent-encoded
// (a file manager's drop and the desktop's file dialog encode the bytes);
// empty for a URL of no local file.
QString fromUrl(const QUrl &url);

// The path as text to show or store: a byte that isn't UTF-8 reads as
// U+FFFD.
QString shown(const QString &path);

// The names in `folder` as the kernel lists them, byte for byte (see
// fromNative), in no particular order; "." and ".." left out. None when the
// folder can't be read.
std::optional<QStringList> names(const QString &folder);

// What the file system says of the file at `path`, found by its bytes.
struct Status
{
    bool regularFile = false;
    bool symlink = false; // only when asked of the link itself
    qint64 sizeBytes = 0;
    qint64 modifiedMs = -1; // since 1970, as QFileInfo gives it
};
enum class Links { Follow, Keep };
// None when there is nothing there or it can't be asked.
std::optional<Status> status(const QString &path, Links links = Links::Follow);

} // namespace KVSupport::LocalPath
